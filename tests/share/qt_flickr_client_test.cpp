// The photo service client's side of the wire: what each call signs and
// sends, the ids and user data it hands back, and how every failure ends.
// All traffic goes to a local fake server; expected signatures were worked
// out once, outside this code, from the dummy key and secret below.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

#include "net/fake_http_server.h"
#include "params/settings_keys.h"
#include "services/settings_sandbox.h"
#include "share/flickr_endpoints.h"
#include "share/qt_flickr.h"
#include "share/qt_flickr_private.h"
#include "wait/bounded_wait.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The expected api_sig values are md5 digests over these strings, so a change to the key, the
// secret or the token means working out the signatures again.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecret = QStringLiteral("fedcba9876543210");
const QString kToken = QStringLiteral("72157600000000000-0123456789abcdef");
// Differs on purpose from the address of the local server: it is expected in the Host header of
// uploads while the connection goes to the fake server.
const QString kUploadHost = QStringLiteral("up.photos.velquor.example");

// Creates the application on the first call and hands out the same one afterwards; it is not
// deleted. argc and argv are static because QCoreApplication keeps referring to them for as long
// as it lives. The organisation and application names come first, as default-constructed QSettings
// depend on them.
QCoreApplication& ClientTestApp() {
  static int argc = 1;
  static char name[] = "share_client_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = [] {
    QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
    QCoreApplication::setApplicationName(QStringLiteral("share_client_tests"));
    return new QCoreApplication(argc, argv);
  }();
  return *application;
}

// Called while the server is listening, since the addresses carry its port. uploadUrl is only a
// base: the client adds "upload/" or "replace/" to it.
QtfEndpoints LocalEndpoints(const FakeHttpServer& server) {
  QtfEndpoints endpoints;
  endpoints.authUrl = server.Url(QStringLiteral("/services/auth/"));
  endpoints.restUrl = server.Url(QStringLiteral("/services/rest/"));
  endpoints.uploadUrl = server.Url(QStringLiteral("/services/"));
  endpoints.uploadHost = kUploadHost;
  endpoints.webUrl = server.Url(QStringLiteral("/"));
  return endpoints;
}

// One emission of requestFinished. FinishedLog fills it from a brace list, so the order of the
// fields has to match the order used there.
struct Finished {
  int id = 0;
  QtfResponse response;
  QtfError error;
  void* userData = nullptr;
};

// Every requestFinished of one client, in order.
class FinishedLog {
 public:
  // The connection names no receiver object, so it lasts until the client is destroyed. The log
  // must therefore stay alive for as long as its client can emit.
  explicit FinishedLog(QtFlickr& client) {
    QObject::connect(&client, &QtFlickr::requestFinished,
                     [this](int id, QtfResponse response, QtfError error, void* userData) {
                       calls.append({id, response, error, userData});
                     });
  }
  // Satisfied by count or more, so a test that must rule out an extra signal has to check the size
  // of calls as well.
  bool WaitFor(int count) {
    return WaitUntil([&] { return calls.size() >= count; }, 20000);
  }
  QList<Finished> calls;
};

class ClientOnServer : public ::testing::Test {
 protected:
  // The order matters: the application before any networking, the server before the endpoints that
  // name its port, and the log straight after the client, so that it hears the first signal and is
  // called before slots a test connects later.
  void SetUp() override {
    ClientTestApp();
    server.SetReply(FakeHttpReply::Status(200, "<rsp stat=\"ok\"/>"));
    ASSERT_TRUE(server.Start());
    client = std::make_unique<QtFlickr>(kKey, kSecret, nullptr, LocalEndpoints(server));
    log = std::make_unique<FinishedLog>(*client);
  }

  // Members are destroyed from the last to the first, so the client goes before the server it
  // talks to.
  FakeHttpServer server;
  std::unique_ptr<QtFlickr> client;
  std::unique_ptr<FinishedLog> log;
};

QtfCall Call(const char* method, QMap<QString, QString> args = {}) {
  return QtfCall{QString::fromLatin1(method), std::move(args)};
}

struct SignedCase {
  const char* name;
  QString token;
  QtfCall call;
  // Path and query as they reach the server; api_sig = md5 of the secret
  // and the sorted, decoded pairs (UTF-8).
  QByteArray target;
};

// Spells out kKey a second time, so the two have to change together. As a QByteArray it lets the
// literals around it be joined with plus.
const QByteArray kKeyPair = "api_key=0123456789abcdef0123456789abcdef";

// Compares whole targets, which fixes the order, the encoding and the signature at once. For the
// row with Zeta and alpha the signed text is the secret, then Zeta1, alpha2, api_key with the key,
// and method with flickr.test.echo, run together without separators. api_sig is appended after
// signing; it is not sorted in, or it would stand before auth_token.
TEST_F(ClientOnServer, EachGetSignsTheSortedPairsItSends) {
  const SignedCase cases[] = {
      {"getFrob without a token", QString(), Call("flickr.auth.getFrob"),
       "/services/rest/?" + kKeyPair +
           "&method=flickr.auth.getFrob&api_sig=603b379eea73389486bf5b632bd19a39"},
      {"a token is sent and signed", kToken, Call("flickr.auth.checkToken"),
       "/services/rest/?" + kKeyPair +
           "&auth_token=72157600000000000-0123456789abcdef&method=flickr.auth.checkToken"
           "&api_sig=c81d6fb1777b691f828d0a6f7b5fba19"},
      {"the caller's method, key and token are replaced", kToken,
       Call("flickr.photosets.getList", {{"method", "flickr.people.delete"},
                                         {"api_key", "ffffffffffffffffffffffffffffffff"},
                                         {"auth_token", "stolen"}}),
       "/services/rest/?" + kKeyPair +
           "&auth_token=72157600000000000-0123456789abcdef&method=flickr.photosets.getList"
           "&api_sig=f333b98df5c8827a12e831f0acdf7bc0"},
      {"upper case sorts first", QString(), Call("flickr.test.echo", {{"alpha", "2"}, {"Zeta", "1"}}),
       "/services/rest/?Zeta=1&alpha=2&" + kKeyPair +
           "&method=flickr.test.echo&api_sig=02e5d303273d1f42ccd8be73bcff0ff5"},
      {"an empty value signs its name only", QString(), Call("flickr.test.echo", {{"title", ""}}),
       "/services/rest/?" + kKeyPair +
           "&method=flickr.test.echo&title=&api_sig=26c4898a008c25d7611429a78154e5df"},
      {"a non-ASCII title is signed over UTF-8", QString(),
       Call("flickr.test.echo", {{"title", QStringLiteral("Caf\u00e9 \u6771\u4eac")}}),
       "/services/rest/?" + kKeyPair +
           "&method=flickr.test.echo&title=Caf%C3%A9%20%E6%9D%B1%E4%BA%AC"
           "&api_sig=24b68c9b7981222b812946fc49c7ddaf"},
      {"a 10 KB token", QStringLiteral("0123456789abcdef").repeated(640), Call("flickr.auth.checkToken"),
       "/services/rest/?" + kKeyPair + "&auth_token=" + QByteArray("0123456789abcdef").repeated(640) +
           "&method=flickr.auth.checkToken&api_sig=f9ace65fb2bf822776fa13ace71426de"},
      {"quotes, line breaks and delimiters", QString(),
       Call("flickr.test.echo", {{"tags", QStringLiteral("\"a b\"\r\n+&=%")}}),
       "/services/rest/?" + kKeyPair +
           "&method=flickr.test.echo&tags=%22a%20b%22%0D%0A%2B%26%3D%25"
           "&api_sig=1dbc6c7301856d6763f5c29d09bf3dc9"},
  };
  int sent = 0;
  for (const SignedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row, so an empty token also clears the one left by the row before, and no
    // auth_token is sent.
    client->setToken(c.token);
    client->get(c.call, {}, nullptr);
    ++sent;
    // Waiting for each request before the next call makes the last one in the list the one that
    // belongs to this row.
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == sent; }));
    const FakeHttpRequest& request = server.Requests().last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, c.target);

    // What the service decodes is what was given, apart from the client's own.
    const QUrlQuery query(QUrl::fromEncoded(request.target));
    for (auto it = c.call.args.cbegin(); it != c.call.args.cend(); ++it) {
      // The client puts its own values in place of these three, so what the caller passed, such as
      // "stolen", must not be looked for.
      if (it.key() == "method" || it.key() == "api_key" || it.key() == "auth_token") continue;
      // QUrlQuery does not read a plus as a space, so a value that came through wrongly encoded in
      // that way is caught by the exact target above.
      EXPECT_EQ(query.queryItemValue(it.key(), QUrl::FullyDecoded), it.value()) << it.key().toStdString();
    }
  }
}

// The same pairs as the GET row with Zeta and alpha give the same api_sig, so the signature does
// not depend on the HTTP method. The pairs move to the body and the target keeps no query.
TEST_F(ClientOnServer, PostSendsTheSignedPairsAsAFormBody) {
  client->post(Call("flickr.test.echo", {{"alpha", "2"}, {"Zeta", "1"}}), {}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
  const FakeHttpRequest& request = server.Requests().first();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/services/rest/");
  EXPECT_EQ(request.Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, "Zeta=1&alpha=2&" + kKeyPair +
                              "&method=flickr.test.echo&api_sig=02e5d303273d1f42ccd8be73bcff0ff5");
}

// The address carries perms before frob, where the sorted order of get and post would put frob
// first. The expected text is compared in its encoded form, so a reordering fails here.
TEST_F(ClientOnServer, TheAuthorisationAddressIsSignedInItsOwnOrderAndSendsNothing) {
  client->setToken(kToken);  // not part of the address
  const QString frob = QStringLiteral("72157600000000000-abcdef0123456789-123456");
  const QUrl first = client->authorizationUrl(frob, QStringLiteral("write"));
  EXPECT_EQ(first.toEncoded(),
            server.Url(QStringLiteral("/services/auth/")).toEncoded() + "?" + kKeyPair +
                "&perms=write&frob=72157600000000000-abcdef0123456789-123456"
                "&api_sig=118ec72624a3081f43a2735f9233fd45");
  // A second call gives the same address, so nothing in it varies from call to call.
  EXPECT_EQ(client->authorizationUrl(frob, QStringLiteral("write")), first);

  // The counter did not move, and nothing went out before this call.
  EXPECT_EQ(client->get(Call("flickr.auth.getFrob"), {}, nullptr), 1);
  ASSERT_TRUE(log->WaitFor(1));
  // The single request is the GET just made; building two addresses added none.
  EXPECT_EQ(server.Requests().size(), 1);
}

// get, post and upload draw their ids from one counter that starts at 1. Replies may come back in
// any order, so the test gathers them by id and compares the whole map at the end.
TEST_F(ClientOnServer, IdsRunAcrossAllCallsAndEachComesBackOnceWithItsUserData) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString photoPath = folder.filePath(QStringLiteral("a.jpg"));
  QFile photo(photoPath);
  ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
  photo.write("\xff\xd8 not much of a picture \xff\xd9");
  // Closed before the uploads, so that the bytes are on disk when the client opens the file by its
  // path.
  photo.close();

  // Four different addresses to pass as user data; only the pointers are compared, and the values
  // behind them play no part.
  int data[4] = {};
  client->setToken(kToken);
  EXPECT_EQ(client->get(Call("flickr.auth.checkToken"), {}, &data[0]), 1);
  EXPECT_EQ(client->post(Call("flickr.photosets.create"), {}, &data[1]), 2);
  EXPECT_EQ(client->upload(QtfPhotoFile{photoPath, QString(), {{"title", "a"}}}, {}, &data[2]), 3);
  // A non-empty second member turns the upload into a replacement: this call goes to
  // /services/replace/ and the one before it to /services/upload/.
  EXPECT_EQ(client->upload(QtfPhotoFile{photoPath, QStringLiteral("42"), {}}, {}, &data[3]), 4);
  ASSERT_TRUE(log->WaitFor(4));

  QMap<int, void*> returned;
  for (const Finished& call : log->calls) {
    // Needed because insert would overwrite an earlier entry and hide an id that was reported
    // twice.
    EXPECT_FALSE(returned.contains(call.id)) << call.id;
    returned.insert(call.id, call.userData);
    EXPECT_EQ(call.error.code, 0) << call.error.message.toStdString();
  }
  EXPECT_EQ(returned, (QMap<int, void*>{{1, &data[0]}, {2, &data[1]}, {3, &data[2]}, {4, &data[3]}}));

  QList<FakeHttpRequest> uploads;
  // Leaves out the REST post made with id 2, which leaves the two photo requests. Their targets
  // are sorted because either may arrive first.
  for (const FakeHttpRequest& request : server.RequestsOf("POST"))
    if (request.target != "/services/rest/") uploads.append(request);
  ASSERT_EQ(uploads.size(), 2);
  QStringList targets;
  for (const FakeHttpRequest& upload : uploads) targets << QString::fromLatin1(upload.target);
  targets.sort();
  EXPECT_EQ(targets, (QStringList{"/services/replace/", "/services/upload/"}));
  for (const FakeHttpRequest& upload : uploads) {
    SCOPED_TRACE(upload.target.constData());
    // The Host header follows uploadHost, not the host part of uploadUrl.
    EXPECT_EQ(upload.Header("host"), kUploadHost.toLatin1());
    const QByteArray type = upload.Header("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
    // The text before the boundary is 30 characters long, so this measures the boundary alone,
    // which is sent without quotes.
    EXPECT_EQ(type.mid(30).size(), 15);
  }
}

// One reply of the server and the error it must lead to. A row may leave out the message, and the
// test then checks only that there is some text.
struct FailureCase {
  const char* name;
  FakeHttpReply reply;
  int code;
  const char* message = nullptr;  // the network layer's own when not given
};

// The error record of each way a call can fail; every one ends in exactly
// one signal with nothing collected.
TEST_F(ClientOnServer, EveryFailureEndsInOneSignalWithItsCode) {
  // Sent with the 500 and the 404 as well: the body would parse, so an empty response there shows
  // that the status decides before the content does.
  const QByteArray okBody = "<rsp stat=\"ok\"><photoid>1234</photoid></rsp>";
  // Code 0 is success, 1001 covers a bad status, a lost connection, a redirect and a time-out, and
  // 1002 a reply over the size limit, here 9 MiB against 8. The redirect points into a range
  // reserved for documentation, and the message with status 302 shows that the redirect itself was
  // the final answer.
  const FailureCase cases[] = {
      {"a well-formed reply", FakeHttpReply::Status(200, okBody), 0},
      {"an HTTP error with a body", FakeHttpReply::Status(500, okBody), 1001},
      {"not found", FakeHttpReply::Status(404, okBody), 1001},
      {"the connection dropped", FakeHttpReply::Dropped(), 1001},
      {"a redirect, not followed", FakeHttpReply::Redirect("http://192.0.2.1/services/rest/"), 1001,
       "The photo service answered with HTTP status 302."},
      {"a body over 8 MiB", FakeHttpReply::Status(200, QByteArray(9 * 1024 * 1024, ' ')), 1002,
       "The reply is too large."},
      {"a silent server, time-out shortened", FakeHttpReply::Held(), 1001,
       "The photo service did not answer in time."},
  };
  // Applies to every row, though only the held reply is meant to run into it.
  client->setTransferTimeout(300);
  client->setToken(kToken);
  // Asks for an element that okBody does contain, without which the check for an empty response
  // would prove nothing.
  const QtfSelection selection{{QStringLiteral("photoid"), QString()}};
  int index = 0;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetReply(c.reply);
    const int id = client->get(Call("flickr.test.echo"), selection, nullptr);
    ++index;
    ASSERT_TRUE(log->WaitFor(index));
    // WaitFor accepts more than index signals, so the exact count is checked here. A late second
    // signal from an earlier row would also be noticed at this point.
    ASSERT_EQ(log->calls.size(), index);
    const Finished& call = log->calls.last();
    EXPECT_EQ(call.id, id);
    EXPECT_EQ(call.error.code, c.code) << call.error.message.toStdString();
    if (c.code == 0) {
      EXPECT_EQ(call.error.message, "No Errors");
      continue;
    }
    EXPECT_TRUE(call.response.isEmpty());
    if (c.message) {
      EXPECT_EQ(call.error.message, c.message);
    }
    EXPECT_FALSE(call.error.message.isEmpty());
    // The message may be shown or kept: no token or signature in it.
    EXPECT_FALSE(call.error.message.contains(kToken)) << call.error.message.toStdString();
    EXPECT_FALSE(call.error.message.contains("api_sig")) << call.error.message.toStdString();
  }
  // The last row leaves its request held on the server, although the client has already given up
  // on it.
  server.ReleaseAll();
}

// The endpoints are read before the server stops, so they name a port that was in use a moment ago
// and now refuses connections. The result is the same code, 1001, as for a connection that drops
// later.
TEST_F(ClientOnServer, ARefusedConnectionIsANetworkError) {
  QtfEndpoints endpoints = LocalEndpoints(server);
  server.Stop();  // the port is closed now
  QtFlickr refused(kKey, kSecret, nullptr, endpoints);
  FinishedLog refusedLog(refused);
  refused.get(Call("flickr.auth.getFrob"), {}, nullptr);
  ASSERT_TRUE(refusedLog.WaitFor(1));
  EXPECT_EQ(refusedLog.calls.first().error.code, 1001);
  EXPECT_TRUE(refusedLog.calls.first().response.isEmpty());
}

// A call without an address still ends in a signal, so a caller waiting for requestFinished is not
// left hanging. The server is listening throughout and would have recorded a request.
TEST_F(ClientOnServer, AnAddressLeftOutByTheRuleSendsNothingAndFails) {
  QtfEndpoints endpoints = LocalEndpoints(server);
  endpoints.restUrl = QUrl();
  endpoints.uploadUrl = QUrl();
  QtFlickr unset(kKey, kSecret, nullptr, endpoints);
  FinishedLog unsetLog(unset);
  unset.get(Call("flickr.auth.getFrob"), {}, nullptr);
  unset.upload(QtfPhotoFile{QStringLiteral("/nonexistent/a.jpg"), QString(), {}}, {}, nullptr);
  ASSERT_TRUE(unsetLog.WaitFor(2));
  for (const Finished& call : unsetLog.calls) EXPECT_EQ(call.error.code, 1001);
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(ClientOnServer, DestroyingTheClientDropsItsOpenCalls) {
  server.SetReply(FakeHttpReply::Held());
  client->get(Call("flickr.auth.getFrob"), {}, nullptr);
  client->post(Call("flickr.auth.getToken"), {}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return server.HeldRequests().size() == 2; }));
  // Destroyed while both requests are open; releasing them afterwards offers replies to calls that
  // no longer have a client.
  client.reset();
  server.ReleaseAll();

  // A later call's round trip lets anything still due arrive first.
  server.SetReply(FakeHttpReply::Status(200, "<rsp stat=\"ok\"/>"));
  QtFlickr later(kKey, kSecret, nullptr, LocalEndpoints(server));
  FinishedLog laterLog(later);
  later.get(Call("flickr.auth.getFrob"), {}, nullptr);
  ASSERT_TRUE(laterLog.WaitFor(1));
  // The log is still alive, so a signal for either dropped call would have been recorded in it.
  EXPECT_TRUE(log->calls.isEmpty());
}

// Ids start at 1 and server indexes at 0, so calls 1, 2 and 3 are held requests 0, 1 and 2.
// Releasing 0 runs the slot for call 1, which makes call 3, releases call 2 and waits in a nested
// loop for it; the slot for call 3 then destroys the client.
TEST_F(ClientOnServer, AReceiverMayCallAgainWaitOrDestroyTheClientFromItsSlot) {
  server.SetReply(FakeHttpReply::Held());
  int finished = 0;
  QObject::connect(client.get(), &QtFlickr::requestFinished, [&](int id, QtfResponse, QtfError, void*) {
    // Counted before the branch, so the slot for call 2, running inside the wait of call 1, brings
    // the count to 2 and ends that wait.
    ++finished;
    if (id == 1) {
      // A nested loop, as a message box runs, while call 2 finishes.
      EXPECT_EQ(client->get(Call("flickr.test.echo"), {}, nullptr), 3);
      EXPECT_TRUE(server.Release(1));
      EXPECT_TRUE(WaitUntil([&] { return finished == 2; }));
    } else if (id == 3) {
      // This destroys the sender while it is still emitting, so the client must not touch its own
      // members after the signal. Nothing later in this slot uses client either.
      client.reset();
    }
  });
  client->get(Call("flickr.test.echo"), {}, nullptr);
  client->get(Call("flickr.test.echo"), {}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return server.HeldRequests().size() == 2; }));
  EXPECT_TRUE(server.Release(0));
  // Call 2 has been answered and call 3 has reached the server, so request 2 is the only one left
  // open.
  ASSERT_TRUE(WaitUntil([&] { return server.HeldRequests() == QList<int>{2}; }));
  EXPECT_TRUE(server.Release(2));
  ASSERT_TRUE(WaitUntil([&] { return !client; }));
  EXPECT_EQ(finished, 3);
  QList<int> ids;
  for (const Finished& call : log->calls) ids << call.id;
  EXPECT_EQ(ids, (QList<int>{1, 2, 3}));  // the log is told before the test's slot
  log.reset();
}

// Letters, digits and the four marks - . _ ~ pass unchanged, and other characters become one %XX
// for each UTF-8 byte. A space turns into %20 rather than a plus, and "a b+c" gives a%20b%2Bc. The
// character beyond the BMP takes two units in a QString but must come out as a single sequence of
// four bytes.
TEST(QtFlickrEncoding, NamesAndValuesArePercentEncodedInUtf8) {
  struct Case {
    QString name;
    QString value;
    QByteArray encoded;
  } const cases[] = {
      {"plain", "abc-._~019", "plain=abc-._~019"},
      {"space and plus", "a b+c", "space%20and%20plus=a%20b%2Bc"},
      {"delimiters", "&=?#/%", "delimiters=%26%3D%3F%23%2F%25"},
      {"quotes", "\"'", "quotes=%22%27"},
      {"line breaks", "a\r\nb", "line%20breaks=a%0D%0Ab"},
      {"accents", QStringLiteral("\u00e9\u00df"), "accents=%C3%A9%C3%9F"},
      {"beyond the BMP", QStringLiteral("\U0001F3A8"), "beyond%20the%20BMP=%F0%9F%8E%A8"},
      {"empty", "", "empty="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QByteArray form = EncodeForm({{c.name, c.value}});
    EXPECT_EQ(form, c.encoded);
    // Decoding the result again shows that nothing is lost, line breaks and quotes included.
    const QUrlQuery decoded(QString::fromLatin1(form));
    EXPECT_EQ(decoded.queryItemValue(c.name, QUrl::FullyDecoded), c.value);
  }
  // Unlike SignatureText, the encoder does not sort.
  EXPECT_EQ(EncodeForm({{"b", "1"}, {"a", "2"}}), "b=1&a=2");  // order as given
  EXPECT_EQ(EncodeForm({}), "");
}

// Names and values follow the secret without separators or percent encoding. Capitals sort before
// small letters, so Zeta leads, and the empty title adds its name alone.
TEST(QtFlickrEncoding, TheSignatureTextIsTheSecretAndTheSortedPairs) {
  QtfParameters params{{"title", ""}, {"Zeta", "1"}, {"alpha", "2"}};
  EXPECT_EQ(SignatureText(kSecret, params), "fedcba9876543210Zeta1alpha2title");
  // md5 of "abc" and of the UTF-8 bytes of "é" (c3 a9).
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Hashing the one Latin-1 byte e9 instead of the two UTF-8 bytes would give another digest.
  EXPECT_EQ(md5Hex(QStringLiteral("\u00e9")), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

// settings holds what is written before reading, expected the addresses that must come back, and
// configured whether sharing counts as set up.
struct EndpointCase {
  const char* name;
  QMap<QString, QString> settings;
  QtfEndpoints expected;
  bool configured;
};

// Each rejected value leaves its own address empty instead of falling back to the default, and the
// other addresses are unaffected. Key, secret and REST address decide whether sharing is
// configured; without the authorisation address, upload address or upload host it still is.
TEST(FlickrEndpoints, AddressesFollowTheEndpointRuleAndSharingNeedsKeySecretAndRest) {
  // QSettings needs the organisation and application names that are set there.
  ClientTestApp();
  const QMap<QString, QString> identity{{"FlickrApiKey", kKey}, {"FlickrApiSecret", kSecret}};
  // Adds to the key and secret and can replace them but not remove them, which is why the rows
  // without a key or a secret list their settings in full.
  auto with = [&](QMap<QString, QString> extra) {
    QMap<QString, QString> all = identity;
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) all.insert(it.key(), it.value());
    return all;
  };
  // What reading gives when no address is set. A setting that is present but empty is a different
  // case and yields an empty address.
  const QtfEndpoints defaults{QUrl("https://photos.velquor.example/services/auth/"),
                              QUrl("https://photos.velquor.example/services/rest/"),
                              QUrl("https://up.photos.velquor.example/services/"),
                              "up.photos.velquor.example", QUrl("https://photos.velquor.example/")};
  QtfEndpoints local = defaults;
  local.restUrl = QUrl("http://127.0.0.1:8080/services/rest/");
  QtfEndpoints noRest = defaults;
  noRest.restUrl = QUrl();
  QtfEndpoints noAuth = defaults;
  noAuth.authUrl = QUrl();
  QtfEndpoints noUpload = defaults;
  noUpload.uploadUrl = QUrl();
  QtfEndpoints otherHost = defaults;
  // The setting in its row has a space at either end, so surrounding blanks are trimmed and the
  // port is kept.
  otherHost.uploadHost = "127.0.0.1:8080";
  QtfEndpoints noHost = defaults;
  // Expected for a host with a path or a line break. The value ends up in a header, where a line
  // break would end that header early, so such a host is dropped whole rather than cut short.
  noHost.uploadHost = QString();

  const EndpointCase cases[] = {
      {"the placeholders", identity, defaults, true},
      {"no key", {{"FlickrApiSecret", kSecret}}, defaults, false},
      {"no secret", {{"FlickrApiKey", kKey}}, defaults, false},
      {"http on loopback", with({{"FlickrRestUrl", "http://127.0.0.1:8080/services/rest/"}}), local,
       true},
      {"http elsewhere", with({{"FlickrRestUrl", "http://photos.velquor.example/services/rest/"}}),
       noRest, false},
      {"another scheme", with({{"FlickrAuthUrl", "ftp://photos.velquor.example/services/auth/"}}),
       noAuth, true},
      {"not an address", with({{"FlickrUploadUrl", "https://exa mple/%zz"}}), noUpload, true},
      {"empty", with({{"FlickrRestUrl", ""}}), noRest, false},
      {"an upload host with a port", with({{"FlickrUploadHost", " 127.0.0.1:8080 "}}), otherHost,
       true},
      {"an upload host with a line break",
       with({{"FlickrUploadHost", "up.photos.velquor.example\r\nX-Evil: 1"}}), noHost, true},
      {"an upload host with a path", with({{"FlickrUploadHost", "up.example/x"}}), noHost, true},
  };
  for (const EndpointCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each row, so that a setting written for one cannot reach the next.
    SettingsSandbox sandbox;
    ASSERT_TRUE(sandbox.IsValid());
    {
      // The braces end this object before the next one reads; its destructor writes out pending
      // changes.
      QSettings settings;
      for (auto it = c.settings.cbegin(); it != c.settings.cend(); ++it)
        settings.setValue(it.key(), it.value());
    }
    QSettings settings;
    const QtfEndpoints read = ReadFlickrEndpoints(settings);
    EXPECT_EQ(read.authUrl, c.expected.authUrl);
    EXPECT_EQ(read.restUrl, c.expected.restUrl);
    EXPECT_EQ(read.uploadUrl, c.expected.uploadUrl);
    // QString() compares equal to an empty string, so a dropped host passes in either form.
    EXPECT_EQ(read.uploadHost, c.expected.uploadHost);
    EXPECT_EQ(read.webUrl, c.expected.webUrl);
    EXPECT_EQ(SharingConfigured(settings), c.configured);
  }
}

}  // namespace
