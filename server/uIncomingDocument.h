#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryFile;

// A POST body read piece by piece as it arrives, so that memory stays small
// whatever its size: checked as XML on the way (read as Windows-1252, which the
// client writes under its ISO-8859-1 declaration), with the root's name and the
// texts of the first user, password and authkey elements picked out. The bytes
// of a document whose root is one of keptRoots go to a file in keepFolder as
// they come, to be kept under their final name once accepted; other documents
// (logins with their password) never reach the disk.
class TIncomingDocument {
public:
    // An empty keepFolder keeps nothing.
    TIncomingDocument(const QString& keepFolder, const QStringList& keptRoots);
    ~TIncomingDocument();
    TIncomingDocument(const TIncomingDocument&) = delete;
    TIncomingDocument& operator=(const TIncomingDocument&) = delete;

    void Append(const char* data, qsizetype size);
    // The body is complete.
    void Finish();

    qint64 Size() const { return FSize; }
    // After Finish: empty when the body is well-formed XML, else the parser's reason.
    QString Error() const { return FError; }
    QString Root() const { return FRoot; }
    // The first element of that name ("user", "password" or "authkey") and its
    // text, character data of nested elements included.
    bool Has(const char* name) const;
    QString Text(const char* name) const;

    // Gives the kept bytes the name path; false when they were not kept or
    // cannot be moved there.
    bool Keep(const QString& path);

    struct TParser;

private:
    void Parse(bool last);
    void StartKeeping();

    std::unique_ptr<TParser> FParser;
    QString FKeepFolder;
    QStringList FKeptRoots;
    qint64 FSize = 0;
    QString FError;
    QString FRoot;
    QByteArray FPending;   // not yet given to the parser
    bool FDecided = false; // whether to keep is known once the root's name is
    QByteArray FHead;      // the bytes until then
    std::unique_ptr<QTemporaryFile> FFile;
    bool FKeepFailed = false;
};
