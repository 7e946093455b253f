#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAbout;
}

// What the wizard does, for which products, its version and its server address.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner = nullptr);
    ~TfrmAbout() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TfrmAbout> ui;
};

// Shows the about dialog modally over owner ("Info...").
void ShowAboutDialog(QWidget* owner);
