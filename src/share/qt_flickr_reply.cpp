// Reading the service's rsp replies into the elements the caller selected
// and an error record. Replies come from the network, so the reader never
// recurses (a deep reply cannot exhaust the stack), refuses document type
// declarations (no entity can expand), and never reports a failed call as
// a success.
#include <QObject>
#include <QStringList>
#include <QXmlStreamReader>

#include "share/qt_flickr_private.h"

namespace {

constexpr int kNotRsp = 1002;

// Entities are declared only in a document type declaration; a reply never
// needs one, so its first sign ends the reading before anything expands.
bool RefuseDeclarations(QXmlStreamReader& reader) {
  const QXmlStreamReader::TokenType type = reader.tokenType();
  if (type != QXmlStreamReader::DTD && type != QXmlStreamReader::EntityReference) return false;
  reader.raiseError(QObject::tr("The reply declares a document type or an entity."));
  return true;
}

// Reads to the end of the document, offering every start tag at any depth.
// collectElement looks past a selected start tag; when that lands on the
// next start tag, it is offered in turn rather than lost.
void ReadSuccess(QtFlickrPrivate& client, const QtfSelection& selection) {
  QXmlStreamReader& reader = client.reader;
  bool standing = false;
  while (standing || !reader.atEnd()) {
    if (!standing) reader.readNext();
    standing = false;
    if (RefuseDeclarations(reader)) return;
    if (!reader.isStartElement()) continue;
    const qint64 at = reader.characterOffset();
    client.collectElement(selection);
    standing = reader.characterOffset() != at && reader.isStartElement();
  }
}

struct ServiceFailure {
  bool seenErr = false;
  bool numeric = false;
  int code = 0;
  QString message;
};

// Reads up to the end tag that closes the root; only its direct err child counts.
ServiceFailure ReadFailure(QtFlickrPrivate& client) {
  QXmlStreamReader& reader = client.reader;
  ServiceFailure failure;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement()) break;
    if (!reader.isStartElement()) continue;
    if (reader.name() != QLatin1String("err")) {
      client.skipElement();
      continue;
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    failure.seenErr = true;
    failure.code = attributes.value(QLatin1String("code")).toInt(&failure.numeric);
    failure.message = attributes.value(QLatin1String("msg")).toString();
    reader.readElementText();  // an element inside err is an error of the reader
  }
  return failure;
}

}  // namespace

void QtFlickrPrivate::collectElement(const QtfSelection& selection) {
  const QString tag = reader.name().toString();
  const auto wanted = selection.constFind(tag);
  if (wanted == selection.constEnd()) return;

  QtfElement element;
  const QXmlStreamAttributes attributes = reader.attributes();
  for (const QString& name : wanted.value().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
    element.attributes.insert(name, attributes.value(name).toString());
  }
  // Character data may come in several tokens (entities, CDATA): they make one value.
  while (reader.readNext() == QXmlStreamReader::Characters) element.value += reader.text();
  response.insert(tag, element);  // newest first among the same tag
}

void QtFlickrPrivate::skipElement() {
  int depth = 1;
  while (depth > 0 && !reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      ++depth;
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
}

void QtFlickrPrivate::readResponse(const QByteArray& data, const QString& rootTag, const QtfSelection& selection) {
  response.clear();
  error = QtfError{0, QStringLiteral("No Errors")};
  reader.clear();
  reader.addData(data);

  bool failed = false;
  ServiceFailure failure;
  while (!reader.atEnd()) {
    reader.readNext();
    if (RefuseDeclarations(reader)) break;
    if (!reader.isStartElement()) continue;
    if (reader.name() != rootTag) {
      reader.raiseError(QObject::tr("The file is not an RSP file."));
      break;
    }
    if (reader.attributes().value(QLatin1String("stat")) == QLatin1String("ok")) {
      ReadSuccess(*this, selection);
    } else {
      failed = true;
      failure = ReadFailure(*this);
    }
  }

  if (reader.hasError()) {
    response.clear();
    error = QtfError{kNotRsp, reader.errorString()};
    return;
  }
  if (!failed) return;
  // A failure must never read as success: without a usable code it is 1002.
  if (failure.seenErr && failure.numeric && failure.code != 0) {
    error = QtfError{failure.code, failure.message};
  } else {
    error = QtfError{kNotRsp, !failure.message.isEmpty()
                                  ? failure.message
                                  : QObject::tr("The service reported a failure without an error code.")};
  }
}
