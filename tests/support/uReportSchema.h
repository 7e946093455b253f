#pragma once
#include <QByteArray>
#include <gtest/gtest.h>

// Whether json is a run report as docs/report.schema.json describes it, checked
// by Debian's python3-jsonschema (JSON Schema 2020-12).
testing::AssertionResult MatchesReportSchema(const QByteArray& json);
