// Reading the service's replies: what is collected, and the error record,
// for the replies the service sends and for hostile ones.
#include <gtest/gtest.h>

#include <QStringList>
#include <QXmlStreamReader>

#include "share/qt_flickr_private.h"

namespace {

// One line per collected element in iteration order: tag|value|name=value;...
QStringList Describe(const QtfResponse& response) {
  // Iteration is sorted, elements by tag and attributes by name, so the expected strings follow
  // neither the document's order nor the selection's. Selecting "username,fullname" is still
  // written as fullname=;username=bob;, and entries that share a tag come newest first.
  QStringList lines;
  for (auto it = response.constBegin(); it != response.constEnd(); ++it) {
    QString line = it.key() + QLatin1Char('|') + it.value().value + QLatin1Char('|');
    for (auto a = it.value().attributes.constBegin(); a != it.value().attributes.constEnd(); ++a) {
      line += a.key() + QLatin1Char('=') + a.value() + QLatin1Char(';');
    }
    lines << line;
  }
  return lines;
}

// Holds copies of both results, so they stay valid after the client that produced them is gone.
struct Read {
  QtfResponse response;
  QtfError error;
};

// Each call builds its own client, so no case can see what an earlier one left behind. The bytes
// go straight into readResponse, with no server in between.
Read ReadReply(const QByteArray& bytes, const QtfSelection& selection) {
  QtFlickrPrivate client(nullptr, QString(), QString(), QtfEndpoints());
  client.readResponse(bytes, QStringLiteral("rsp"), selection);
  return Read{client.response, client.error};
}

// Maps a tag to a comma-separated list of attribute names. An empty list still yields one
// attribute, with an empty name and an empty value, which Describe prints as "=;".
QtfSelection Select(std::initializer_list<std::pair<const char*, const char*>> entries) {
  QtfSelection selection;
  for (const auto& entry : entries) selection.insert(QString::fromUtf8(entry.first), QString::fromUtf8(entry.second));
  return selection;
}

// Expected when a failed reply has no err element directly below the root, or has one with neither
// a usable code nor a message.
const QString kNoFailureCode = QStringLiteral("The service reported a failure without an error code.");

// The whole list is compared in each row, so a surplus element or attribute fails the test just as
// a missing one does.
TEST(ReplyReaderTest, SuccessfulRepliesYieldTheSelectedElements) {
  struct Case {
    const char* name;
    QByteArray xml;
    QtfSelection selection;
    QStringList elements;
  };
  // In the whitespace row the value of photosets is the text up to its first child, a line break
  // and two spaces; the line break after </photoset> is not added. In the single-byte row the one
  // byte e9 must come out as the two UTF-8 bytes c3 a9, so the declared encoding has to be applied
  // before the text is compared.
  const Case cases[] = {
      {"an empty list gives one nameless attribute",
       "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n<photoid>1234</photoid>\n</rsp>\n",
       Select({{"photoid", ""}}),
       {"photoid|1234|=;"}},
      {"one tag iterates from the last collected to the first",
       "<rsp stat=\"ok\"><groups> <group nsid=\"1@N1\"/> <group nsid=\"2@N2\"/> <group nsid=\"3@N3\"/> </groups></rsp>",
       Select({{"group", "nsid"}}),
       {"group||nsid=3@N3;", "group||nsid=2@N2;", "group||nsid=1@N1;"}},
      {"a missing attribute reads empty",
       "<rsp stat=\"ok\"><auth><token>72157-ab</token><perms>write</perms>"
       "<user nsid=\"9@N0\" username=\"bob\" /></auth></rsp>",
       Select({{"token", ""}, {"perms", ""}, {"user", "username,fullname"}}),
       {"perms|write|=;", "token|72157-ab|=;", "user||fullname=;username=bob;"}},
      {"whitespace before nested elements is the value, and they are offered in turn",
       "<rsp stat=\"ok\"><photosets cancreate=\"1\">\n  <photoset id=\"7\"><title>Boats</title></photoset>\n"
       "</photosets></rsp>",
       Select({{"photosets", "cancreate"}, {"photoset", "id"}, {"title", ""}}),
       {"photoset||id=7;", "photosets|\n  |cancreate=1;", "title|Boats|=;"}},
      {"entities and character sections make one value",
       "<rsp stat=\"ok\"><title>Tom &amp; Jerry <![CDATA[<3>]]> &#233;t&#xE9;</title></rsp>",
       Select({{"title", ""}}),
       {QString::fromUtf8("title|Tom & Jerry <3> \xc3\xa9t\xc3\xa9|=;")}},
      {"nothing selected, nothing collected", "<rsp stat=\"ok\"><photoid>1234</photoid></rsp>", QtfSelection(), {}},
      {"a declared single-byte encoding is honoured",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rsp stat=\"ok\"><title>Caf\xe9</title></rsp>",
       Select({{"title", ""}}),
       {QString::fromUtf8("title|Caf\xc3\xa9|=;")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadReply(c.xml, c.selection);
    // Code 0 and the text "No Errors" together are the success record; the failure rows further
    // down must never produce that code.
    EXPECT_EQ(read.error.code, 0);
    EXPECT_EQ(read.error.message, QStringLiteral("No Errors"));
    EXPECT_EQ(Describe(read.response), c.elements);
  }
}

// Every failure, the service's own and a broken or hostile document alike,
// gives a non-zero code and nothing collected.
TEST(ReplyReaderTest, FailuresNeverReadAsSuccess) {
  struct Case {
    const char* name;
    QByteArray xml;
    int code;
    QString message;  // empty: the reader's own text, only checked to be there
  };
  // The service's own number is kept when it is usable, as with 98, 3 and 7. The rows expect 1002
  // for the rest: no err below the root, a code that is not a number, code zero (which would
  // otherwise equal success) and documents that cannot be read. In the row with content after the
  // root, the first rsp is complete and says ok, so the reader has to go on to the end of the
  // input before it may report success.
  const Case cases[] = {
      {"the service's code and message",
       "<rsp stat=\"fail\">\n<err code=\"98\" msg=\"Invalid auth token\" />\n</rsp>", 98,
       QStringLiteral("Invalid auth token")},
      {"elements before err are passed over, nested ones too",
       "<rsp stat=\"fail\"><photoid>1<b><photoid>2</photoid></b></photoid><err code=\"3\" msg=\"No\"/></rsp>", 3,
       QStringLiteral("No")},
      {"no err element", "<rsp stat=\"fail\"></rsp>", 1002, kNoFailureCode},
      {"an err below another element is not the reply's", "<rsp stat=\"fail\"><a><err code=\"5\"/></a></rsp>",
       1002, kNoFailureCode},
      {"a missing stat is no success", "<rsp><err code=\"7\" msg=\"Seven\"/></rsp>", 7, QStringLiteral("Seven")},
      {"a code that is no number keeps the message",
       "<rsp stat=\"fail\"><err code=\"abc\" msg=\"Service unavailable\"/></rsp>", 1002,
       QStringLiteral("Service unavailable")},
      {"a code that is no number, no message", "<rsp stat=\"fail\"><err code=\"\"/></rsp>", 1002, kNoFailureCode},
      {"code zero is no success", "<rsp stat=\"fail\"><err code=\"0\" msg=\"Zero\"/></rsp>", 1002,
       QStringLiteral("Zero")},
      {"another root", "<?xml version=\"1.0\"?><html><body>Bad gateway</body></html>", 1002,
       QStringLiteral("The file is not an RSP file.")},
      {"an element inside err", "<rsp stat=\"fail\"><err code=\"98\" msg=\"m\"><x/></err></rsp>", 1002, QString()},
      {"empty", "", 1002, QString()},
      {"cut short", "<rsp stat=\"ok\"><photoid>12", 1002, QString()},
      {"malformed", "<rsp stat=\"ok\"><photoid>12</rsp>", 1002, QString()},
      {"not XML at all", "HTTP/1.1 502 Bad Gateway", 1002, QString()},
      {"content after the root", "<rsp stat=\"ok\"/><rsp stat=\"ok\"/>", 1002, QString()},
      {"bytes that are not UTF-8", "<rsp stat=\"ok\"><photoid>\xff\xfe\xc3</photoid></rsp>", 1002, QString()},
      {"a document type", "<!DOCTYPE rsp><rsp stat=\"ok\"><photoid>1</photoid></rsp>", 1002, QString()},
      {"an internal entity", "<!DOCTYPE rsp [<!ENTITY id \"1234\">]><rsp stat=\"ok\"><photoid>&id;</photoid></rsp>",
       1002, QString()},
      {"an external entity",
       "<!DOCTYPE rsp [<!ENTITY id SYSTEM \"file:///etc/passwd\">]><rsp stat=\"ok\"><photoid>&id;</photoid></rsp>",
       1002, QString()},
      {"an undeclared entity", "<rsp stat=\"ok\"><photoid>&id;</photoid></rsp>", 1002, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tags are selected because they occur in the failing documents. An err must be turned
    // into the error record without also being collected, and a photoid met before a document
    // breaks must not remain in the response.
    const Read read = ReadReply(c.xml, Select({{"photoid", ""}, {"err", "code"}}));
    EXPECT_EQ(read.error.code, c.code);
    if (c.message.isEmpty()) {
      EXPECT_FALSE(read.error.message.isEmpty());
    } else {
      EXPECT_EQ(read.error.message, c.message);
    }
    EXPECT_TRUE(read.response.isEmpty()) << Describe(read.response).join(QLatin1Char('\n')).toStdString();
  }
}

// Ten levels of ten: expanded, the value would be ten thousand million copies.
TEST(ReplyReaderTest, EntityExpansionIsRefusedBeforeAnythingExpands) {
  QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE rsp [<!ENTITY e0 \"laugh\">";
  // The document grows by ten short references per level while the value grows tenfold: e1 stands
  // for 10 copies of "laugh", e2 for 100 and e10 for 10^10, about 50 GB of text. The reply must be
  // refused while the entities are still unexpanded, or the test would run out of memory instead
  // of failing.
  for (int level = 1; level <= 10; ++level) {
    xml += "<!ENTITY e" + QByteArray::number(level) + " \"";
    // Each level refers to the one below it, which is why e0 is declared before the loop.
    for (int i = 0; i < 10; ++i) xml += "&e" + QByteArray::number(level - 1) + ";";
    xml += "\">";
  }
  xml += "]><rsp stat=\"ok\"><photoid>&e10;</photoid></rsp>";
  const Read read = ReadReply(xml, Select({{"photoid", ""}}));
  EXPECT_EQ(read.error.code, 1002);
  EXPECT_TRUE(read.response.isEmpty());
}

// Builds depth opening tags, the inner text and depth closing tags. An empty close leaves all the
// elements open. At depth 100000 with <g> and </g> the reservation is 100000 * 7 + 1 bytes, well
// within an int.
QByteArray Nested(int depth, const QByteArray& open, const QByteArray& close, const QByteArray& inner) {
  QByteArray xml;
  xml.reserve(depth * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) xml += open;
  xml += inner;
  for (int i = 0; i < depth; ++i) xml += close;
  return xml;
}

// A reader that called itself once per nested element would need 100000 stack frames here. The
// three replies take the deep tree through collecting, through skipping and into an early end of
// input.
TEST(ReplyReaderTest, ADeepReplyReadsWithoutExhaustingTheStack) {
  constexpr int kDepth = 100000;
  const QByteArray deep = Nested(kDepth, "<g>", "</g>", "x");

  const Read collected = ReadReply("<rsp stat=\"ok\">" + deep + "</rsp>", Select({{"g", ""}}));
  EXPECT_EQ(collected.error.code, 0);
  // Each of the nested elements is an entry of its own. The assertion stops the test before
  // first() is called on a container that might be empty.
  ASSERT_EQ(collected.response.size(), kDepth);
  EXPECT_EQ(collected.response.first().value, QStringLiteral("x"));  // the innermost, collected last

  // In a failed reply the whole tree has to be passed over to reach the err that follows it as a
  // sibling, and none of the selected g elements may be kept.
  const Read skipped =
      ReadReply("<rsp stat=\"fail\">" + deep + "<err code=\"105\" msg=\"Busy\"/></rsp>", Select({{"g", ""}}));
  EXPECT_EQ(skipped.error.code, 105);
  EXPECT_TRUE(skipped.response.isEmpty());

  // Nothing is closed, not even rsp, so the input ends at the greatest depth and must give an
  // ordinary read error.
  const Read unclosed = ReadReply("<rsp stat=\"fail\">" + Nested(kDepth, "<g>", "", ""), Select({{"g", ""}}));
  EXPECT_EQ(unclosed.error.code, 1002);
}

// One client reads a broken reply, a refused one and a good one in turn, unlike ReadReply, which
// starts anew each time.
TEST(ReplyReaderTest, OneReaderServesReplyAfterReplyFromAFreshState) {
  QtFlickrPrivate client(nullptr, QString(), QString(), QtfEndpoints());
  const QtfSelection selection = Select({{"photoid", ""}});
  // The photoid is complete but rsp is never closed, so the parser stops in the middle of a
  // document. The next call must not continue from there.
  client.readResponse("<rsp stat=\"ok\"><photoid>1</photoid>", QStringLiteral("rsp"), selection);
  EXPECT_EQ(client.error.code, 1002);
  client.readResponse("<rsp stat=\"fail\"><err code=\"98\" msg=\"m\"/></rsp>", QStringLiteral("rsp"), selection);
  EXPECT_EQ(client.error.code, 98);
  client.readResponse("<rsp stat=\"ok\"><photoid>2</photoid></rsp>", QStringLiteral("rsp"), selection);
  EXPECT_EQ(client.error.code, 0);
  EXPECT_EQ(client.error.message, QStringLiteral("No Errors"));
  // A photoid left over from the first reply would show up here as a second line, "photoid|1|=;".
  EXPECT_EQ(Describe(client.response), QStringList{QStringLiteral("photoid|2|=;")});
}

}  // namespace
