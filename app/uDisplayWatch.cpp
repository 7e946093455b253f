#include "app/uDisplayWatch.h"
#include "app/uCommandLine.h"
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

struct THeldMessage {
    QtMsgType Type;
    const char* File; // the context's texts are Qt's static strings
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};
QList<THeldMessage> HeldMessages;

QString Variable(const char* name)
{
    return qEnvironmentVariableIsSet(name)
               ? QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), qEnvironmentVariable(name))
               : QStringLiteral("%1 nicht gesetzt").arg(QLatin1String(name));
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        HeldMessages.append({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Qt ends the process after a fatal message; the held ones only tell the same in English.
    const QString message =
        QStringLiteral("nivora-migration: Der Assistent braucht eine grafische Anzeige, es ist keine erreichbar.\n"
                       "(%1, %2, %3)\nOhne Fenster l\u00e4uft die Migration mit --batch.\n%4\n")
            .arg(Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM"), MoreHelpHint());
    const QByteArray bytes = message.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    std::_Exit(BatchUnexpectedError);
}

} // namespace

TDisplayWatch::TDisplayWatch() : FPrevious(qInstallMessageHandler(Hold)) {}

TDisplayWatch::~TDisplayWatch()
{
    qInstallMessageHandler(FPrevious);
    for (const THeldMessage& held : HeldMessages)
        qt_message_output(held.Type, QMessageLogContext(held.File, held.Line, held.Function, held.Category), held.Text);
    HeldMessages.clear();
}
