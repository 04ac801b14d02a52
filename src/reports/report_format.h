// The pieces of a usage report file: where the files and the client id
// live, the JSON text, its Base64 form and the private name generator.
// Pure functions apart from the folder and file helpers; any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>

#include "reports/analytics.h"

// The text as a JSON string (RFC 8259): quotes around it, and quotation
// mark, backslash and U+0000..U+001F escaped.
QString JsonString(const QString& text);

// The report's one-line JSON text: {"Session":{"client":..,"timestamp":..,
// "product":..,"version":..,"entries":{kind:{field:[values]}}}}.
QString SessionReportJson(const QUuid& client, const QDateTime& start, const QString& product,
                          const QString& version, const AnalyticsEntries& entries);
// What a report file holds: the Base64 text of the JSON's UTF-8 bytes.
QByteArray EncodeSessionReport(const QString& json);

// The version written into reports; "?.?.?" when the build names none.
QString ReportProductVersion();

// "<share>/Velquor/EntityResolver.guid" when the factory data folder is
// "<share>/Velquor/Daubery 4" (an installation, or a test's stand-in for
// one); empty otherwise, the build tree's data folder included.
QString ClientIdFilePath();
// The id in the file at path; null when it is missing, unreadable, larger
// than an id's text could be, or does not parse.
QUuid ReadClientId(const QString& path);
// The id as reports write it: lower case, no braces.
QString ClientIdText(const QUuid& id);

// "<roaming app data>/Velquor/Daubery 4/reports"; empty when the platform
// names no application-data folder. Nothing is created.
QString ReportsFolderPath();
// Creates the folder (and parents) and makes it private to the user.
bool MakeReportsFolder(const QString& folder);
// Pending report files ("*.txt", files only) in folder.
int CountPendingReports(const QString& folder);

// Draws report numbers 0..32767 from a seed, the same sequence on every
// platform (the system generator's range and sequence differ by library).
class ReportNameGenerator {
 public:
  static constexpr int kNameCount = 32768;
  explicit ReportNameGenerator(uint32_t seed = 0) : state_(seed) {}
  int Next();
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

// Writes bytes into a new "<number>.txt" of folder, created exclusively and
// readable by the user alone; a taken name is never overwritten. Answers
// the file's path, or empty when every name was taken or creation failed.
QString WriteNewReportFile(const QString& folder, ReportNameGenerator& names,
                           const QByteArray& bytes);
