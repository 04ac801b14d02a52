// An HTTP/1.1 server for tests of the program's network clients, in the
// test's own process: it listens on 127.0.0.1 at a port the system picks,
// records every request, and answers each as a rule says: at once, held
// until the test releases it, or not at all (the connection dropped). It
// caps the number and size of requests and stops itself after a lifetime,
// so a test gone wrong cannot leave it serving. GUI thread (the thread that
// made it); replies go out from its event loop.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct FakeHttpRequest {
  int index = 0;  // 0-based, in order of arrival
  QByteArray method;
  QByteArray target;  // path and query as sent
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int connection = 0;  // which connection carried it, 0-based

  // The first header of that name, letter case ignored; empty when absent.
  QByteArray Header(const QByteArray& name) const;
};

struct FakeHttpReply {
  enum class Action { kAnswer, kHold, kDrop };

  Action action = Action::kAnswer;
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;

  static FakeHttpReply Status(int status, const QByteArray& body = QByteArray());
  // Answered with a 302 to location.
  static FakeHttpReply Redirect(const QByteArray& location);
  // Kept open until Release.
  static FakeHttpReply Held();
  // The connection is closed without an answer.
  static FakeHttpReply Dropped();
};

class FakeHttpServer : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    int maxRequests = 1000;                    // later connections are refused
    qint64 maxRequestBytes = 16 * 1024 * 1024;  // head and body; larger gets 413
    int lifetimeMs = 120000;                   // then it stops itself
  };
  using ReplyRule = std::function<FakeHttpReply(const FakeHttpRequest&)>;

  explicit FakeHttpServer(QObject* parent = nullptr);
  FakeHttpServer(const Limits& limits, QObject* parent = nullptr);
  ~FakeHttpServer() override;

  // Listens on 127.0.0.1 at a free port; false when it cannot.
  bool Start();
  // Closes the listener and every connection; held requests go unanswered.
  void Stop();
  bool IsListening() const;
  quint16 Port() const;
  // "http://127.0.0.1:<port>" followed by path.
  QUrl Url(const QString& path = QStringLiteral("/api/json")) const;

  // How each request is answered; by default 200 with body "OK".
  void SetReplyRule(ReplyRule rule);
  // The same reply for every request.
  void SetReply(const FakeHttpReply& reply);

  // Indexes of the requests held now, in order of arrival.
  QList<int> HeldRequests() const;
  // Answers a held request; false when it is not held (any more).
  bool Release(int index, const FakeHttpReply& reply = FakeHttpReply());
  // Answers every held request alike; the number answered.
  int ReleaseAll(const FakeHttpReply& reply = FakeHttpReply());

  const QList<FakeHttpRequest>& Requests() const { return requests_; }
  // The requests of one method, in order of arrival.
  QList<FakeHttpRequest> RequestsOf(const QByteArray& method) const;
  int ConnectionCount() const { return connectionCount_; }
  // The most requests received and not yet answered at one time.
  int MaxOpenRequests() const { return maxOpen_; }
  // Requests refused for their size or beyond the count.
  int RefusedCount() const { return refused_; }

 signals:
  void requestReceived(int index);
  // The listener closed: Stop, or the lifetime passed.
  void stopped();

 private:
  struct Connection;
  struct Open {
    int index;
    QPointer<QTcpSocket> socket;
  };

  static FakeHttpReply Status200();
  void OnNewConnection();
  void OnReadyRead(QTcpSocket* socket);
  void Handle(QTcpSocket* socket, FakeHttpRequest request);
  void Answer(QTcpSocket* socket, const FakeHttpReply& reply);
  void Refuse(QTcpSocket* socket, int status);
  int OpenCount() const;

  Limits limits_;
  QTcpServer* server_ = nullptr;
  QTimer lifetime_;
  ReplyRule rule_;
  QList<FakeHttpRequest> requests_;
  QList<Open> held_;
  QList<Connection*> connections_;
  int connectionCount_ = 0;
  int maxOpen_ = 0;
  int refused_ = 0;
};
