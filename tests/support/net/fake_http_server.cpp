/*
 * Serves HTTP on the loopback address from the owner's event loop. Bytes from a socket gather in
 * its Connection; OnReadyRead cuts complete requests out of them and passes each to Handle, which
 * records it, asks the rule for a reply and either answers or puts it in held_. A held request
 * blocks later ones on the same connection until Release answers it and resumes parsing. Malformed
 * or oversized input goes to Refuse instead, which closes the connection. Stop tears down
 * listener, sockets and held requests, but the recorded requests and counters remain.
 */
#include "net/fake_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <utility>

// Parse state of one socket, owned through connections_ and deleted when the socket disconnects or
// the server stops. The buffer may hold part of a request or several.
struct FakeHttpServer::Connection {
  QTcpSocket* socket = nullptr;
  QByteArray buffer;
  int id = 0;
  bool waiting = false;  // a request of it is held; what follows waits
};

namespace {

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

QByteArray FakeHttpRequest::Header(const QByteArray& name) const {
  for (const auto& header : headers)
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
  return QByteArray();
}

FakeHttpReply FakeHttpReply::Status(int status, const QByteArray& body) {
  FakeHttpReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

FakeHttpReply FakeHttpReply::Redirect(const QByteArray& location) {
  FakeHttpReply reply = Status(302);
  reply.headers.append(qMakePair(QByteArray("Location"), location));
  return reply;
}

FakeHttpReply FakeHttpReply::Held() {
  FakeHttpReply reply;
  reply.action = Action::kHold;
  return reply;
}

FakeHttpReply FakeHttpReply::Dropped() {
  FakeHttpReply reply;
  reply.action = Action::kDrop;
  return reply;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : FakeHttpServer(Limits(), parent) {}

FakeHttpServer::FakeHttpServer(const Limits& limits, QObject* parent)
    : QObject(parent), limits_(limits) {
  lifetime_.setSingleShot(true);
  connect(&lifetime_, &QTimer::timeout, this, &FakeHttpServer::Stop);
  SetReply(Status200());
}

FakeHttpServer::~FakeHttpServer() {
  // Stop would otherwise emit stopped while the object is being destroyed.
  blockSignals(true);
  Stop();
}

FakeHttpReply FakeHttpServer::Status200() { return FakeHttpReply::Status(200, "OK"); }

bool FakeHttpServer::Start() {
  // Lets a running server be started again; it then emits stopped first. Indexes and connection
  // ids carry on from the earlier run.
  Stop();
  server_ = new QTcpServer(this);
  connect(server_, &QTcpServer::newConnection, this, &FakeHttpServer::OnNewConnection);
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  lifetime_.start(limits_.lifetimeMs);
  return true;
}

void FakeHttpServer::Stop() {
  lifetime_.stop();
  held_.clear();
  const QList<Connection*> connections = std::exchange(connections_, {});
  for (Connection* connection : connections) {
    // Cut the signals first: abort can emit disconnected at once, and its handler would run in the
    // middle of this loop.
    connection->socket->disconnect(this);
    connection->socket->abort();
    // Deletion is put off because a reply rule may call Stop, after which Handle still uses the
    // socket.
    connection->socket->deleteLater();
    delete connection;
  }
  if (server_ != nullptr) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
    emit stopped();
  }
}

bool FakeHttpServer::IsListening() const { return server_ != nullptr && server_->isListening(); }

quint16 FakeHttpServer::Port() const { return server_ != nullptr ? server_->serverPort() : 0; }

QUrl FakeHttpServer::Url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path));
}

void FakeHttpServer::SetReplyRule(ReplyRule rule) { rule_ = std::move(rule); }

void FakeHttpServer::SetReply(const FakeHttpReply& reply) {
  rule_ = [reply](const FakeHttpRequest&) { return reply; };
}

QList<int> FakeHttpServer::HeldRequests() const {
  QList<int> indexes;
  // The pointer turns null once the socket is deleted, so requests whose client went away are left
  // out.
  for (const Open& open : held_)
    if (open.socket) indexes.append(open.index);
  return indexes;
}

bool FakeHttpServer::Release(int index, const FakeHttpReply& reply) {
  for (int i = 0; i < held_.size(); ++i) {
    if (held_[i].index != index) continue;
    const QPointer<QTcpSocket> socket = held_.takeAt(i).socket;
    if (!socket) return false;
    // Parsing stays blocked for this connection until waiting is cleared.
    for (Connection* connection : connections_)
      if (connection->socket == socket) connection->waiting = false;
    if (reply.action == FakeHttpReply::Action::kHold) return false;
    Answer(socket, reply);
    // The next request may already lie in the buffer, and no readyRead would announce it. Queueing
    // the call lets Release return before that request is handled.
    if (socket) QMetaObject::invokeMethod(this, [this, socket] {
        if (socket) OnReadyRead(socket);
      }, Qt::QueuedConnection);
    return true;
  }
  return false;
}

int FakeHttpServer::ReleaseAll(const FakeHttpReply& reply) {
  int released = 0;
  // HeldRequests returns a list of its own, so Release can take entries out of held_ during the
  // loop.
  for (int index : HeldRequests())
    if (Release(index, reply)) ++released;
  return released;
}

QList<FakeHttpRequest> FakeHttpServer::RequestsOf(const QByteArray& method) const {
  QList<FakeHttpRequest> of;
  for (const FakeHttpRequest& request : requests_)
    if (request.method == method) of.append(request);
  return of;
}

int FakeHttpServer::OpenCount() const { return HeldRequests().size(); }

void FakeHttpServer::OnNewConnection() {
  while (server_ != nullptr && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    auto* connection = new Connection;
    connection->socket = socket;
    connection->id = connectionCount_++;
    connections_.append(connection);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      for (int i = 0; i < connections_.size(); ++i) {
        if (connections_[i]->socket != socket) continue;
        delete connections_.takeAt(i);
        break;
      }
      socket->deleteLater();
    });
  }
}

void FakeHttpServer::OnReadyRead(QTcpSocket* socket) {
  Connection* connection = nullptr;
  for (Connection* candidate : connections_)
    if (candidate->socket == socket) connection = candidate;
  // A queued call from Release may arrive after the connection has been removed.
  if (connection == nullptr) return;
  connection->buffer += socket->readAll();
  // Each pass takes one request, so several sent back to back are handled in order until one is
  // held.
  while (!connection->waiting) {
    QByteArray& buffer = connection->buffer;
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      if (buffer.size() > limits_.maxRequestBytes) Refuse(socket, 413);
      return;
    }
    FakeHttpRequest request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
      Refuse(socket, 400);
      return;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      // Only the first colon separates: "Host: a:80" gives the name "Host" and the value "a:80".
      const int colon = line.indexOf(':');
      if (colon <= 0) continue;
      request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Bodies are delimited by Content-Length alone; chunked ones are not decoded.
    if (!request.Header("Transfer-Encoding").isEmpty()) {
      Refuse(socket, 411);
      return;
    }
    bool ok = true;
    const QByteArray lengthText = request.Header("Content-Length");
    if (!lengthText.isEmpty()) length = lengthText.toLongLong(&ok);
    if (!ok || length < 0 || headEnd + 4 + length > limits_.maxRequestBytes) {
      Refuse(socket, 413);
      return;
    }
    // With the head ending at 100 and a length of 20, 124 bytes are needed. Until then the buffer
    // stays whole and the head is parsed afresh on the next read.
    if (buffer.size() < headEnd + 4 + length) return;
    request.body = buffer.mid(headEnd + 4, int(length));
    buffer.remove(0, headEnd + 4 + int(length));
    request.connection = connection->id;
    // The cap spans all connections. At the default of 1000, the next request gets 503 and is not
    // recorded.
    if (requests_.size() >= limits_.maxRequests) {
      Refuse(socket, 503);
      return;
    }
    Handle(socket, request);
    // The reply may have closed the connection.
    bool alive = false;
    // Compares addresses without following connection, which may already be deleted.
    for (Connection* candidate : connections_)
      if (candidate == connection) alive = true;
    if (!alive) return;
  }
}

void FakeHttpServer::Handle(QTcpSocket* socket, FakeHttpRequest request) {
  // Requests are never removed, so the index is also the position in requests_.
  request.index = requests_.size();
  requests_.append(request);
  // The one added is this request, not yet in held_: with two held, a third makes 3.
  maxOpen_ = std::max(maxOpen_, OpenCount() + 1);
  // The reply is fixed before the signal, so a slot that changes the rule affects later requests
  // only. Nor can the slot release this one, which joins held_ afterwards.
  const FakeHttpReply reply = rule_ ? rule_(request) : Status200();
  emit requestReceived(request.index);
  if (reply.action == FakeHttpReply::Action::kHold) {
    held_.append({request.index, socket});
    for (Connection* connection : connections_)
      if (connection->socket == socket) connection->waiting = true;
    return;
  }
  Answer(socket, reply);
}

void FakeHttpServer::Answer(QTcpSocket* socket, const FakeHttpReply& reply) {
  if (reply.action == FakeHttpReply::Action::kDrop) {
    socket->abort();
    return;
  }
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                   ReasonPhrase(reply.status) + "\r\n";
  // The length tells the client where the body ends, so the connection can stay open for more
  // requests.
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  out += "Content-Type: text/plain\r\n";
  for (const auto& header : reply.headers) out += header.first + ": " + header.second + "\r\n";
  out += "\r\n" + reply.body;
  socket->write(out);
}

void FakeHttpServer::Refuse(QTcpSocket* socket, int status) {
  ++refused_;
  FakeHttpReply reply = FakeHttpReply::Status(status);
  reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
  Answer(socket, reply);
  // Unlike abort, this lets the pending reply be sent before closing.
  socket->disconnectFromHost();
}
