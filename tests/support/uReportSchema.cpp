#include "tests/support/uReportSchema.h"
#include "tests/support/uChildProcess.h"
#include <QString>
#include <stdexcept>

namespace {

// Checks the schema itself first, then the report on stdin; prints each fault.
const char* const Validator = R"(
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema, format_checker=jsonschema.Draft202012Validator.FORMAT_CHECKER)
faults = [f"{'/'.join(map(str, e.absolute_path)) or '(report)'}: {e.message}" for e in validator.iter_errors(json.load(sys.stdin))]
print("\n".join(faults))
sys.exit(1 if faults else 0)
)";

} // namespace

testing::AssertionResult MatchesReportSchema(const QByteArray& json)
{
    // Started without QProcess, which the race detector cannot follow in a test that runs threads.
    QByteArray faults;
    int exitCode = -1;
    try {
        TChildProcess python(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QString::fromLatin1(Validator), QStringLiteral(NV_REPORT_SCHEMA)});
        python.Write(json);
        python.CloseInput();
        try {
            for (;;)
                faults += python.ReadLine(60000) + '\n';
        } catch (const std::runtime_error&) {
            // the output has ended
        }
        exitCode = python.Wait(60000);
    } catch (const std::runtime_error& e) {
        return testing::AssertionFailure() << "/usr/bin/python3 does not run: " << e.what();
    }
    if (exitCode == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the report does not match " << NV_REPORT_SCHEMA << ":\n"
                                       << faults.toStdString() << "\nreport:\n"
                                       << json.toStdString();
}
