#pragma once
#include <QDialog>
#include <memory>

class TConfiguration;

namespace Ui {
class TfrmAbout;
}

// What the wizard does, for which products, its version and its server address.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(const TConfiguration& configuration, QWidget* owner = nullptr);
    ~TfrmAbout() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const TConfiguration& config);

    std::unique_ptr<Ui::TfrmAbout> ui;
};

// Shows the about dialog modally over owner ("Info...").
void ShowAboutDialog(const TConfiguration& configuration, QWidget* owner);
