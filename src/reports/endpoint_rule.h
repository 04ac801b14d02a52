// Which server addresses the program may talk to, and the report server's.
// Any thread.
#pragma once

#include <QString>
#include <QUrl>

// https to any host, or http to a loopback address (tests' local servers).
bool IsAllowedEndpoint(const QUrl& url);

// The report server's address: the top-level setting "ReportServerUrl", or
// "TestReportServerUrl" when version begins "0.0.0.0", each with its
// built-in default. Empty when the address is not an allowed endpoint.
QString ReportEndpoint(const QString& version);
