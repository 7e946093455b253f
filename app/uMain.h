#pragma once
#include <QWidget>

namespace Ui { class TfrmMain; }

// The wizard's main window.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

private:
    void FormCreate();
    void btnCancelClick();

    Ui::TfrmMain* ui;
};
