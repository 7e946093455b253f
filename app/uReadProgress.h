#pragma once
#include <QWidget>

namespace Ui { class TReadProgressForm; }

// The small window shown while the scanner is read; hidden otherwise.
class TReadProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TReadProgressForm(QWidget* parent = nullptr);
    ~TReadProgressForm() override;

private:
    Ui::TReadProgressForm* ui;
};
