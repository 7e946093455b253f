#pragma once
#include <QApplication>

// The wizard's application object. Qt does not let exceptions cross its event
// loop, so an exception escaping a GUI handler is caught here and shown in the
// crash report.
class TNivoraApplication : public QApplication {
    Q_OBJECT
public:
    TNivoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
