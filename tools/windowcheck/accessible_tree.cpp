/*
 * Prints an application's widgets by asking for them over D-Bus, one blocking call at a time. The
 * session bus gives the address of a separate accessibility bus; the registry's children there are
 * the applications, and those matching by name or process id are walked depth first, parent before
 * children. A failed call within the walk does not stop it: the helpers return an empty value or a
 * placeholder, so a line can be partly blank while the rest of the tree still prints.
 */
#include "accessible_tree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <cstdio>

namespace {

// Applies to each call, not to the whole walk: an application that has stopped answering costs up
// to 3 seconds for every question put to it.
constexpr int kCallBoundMs = 3000;
// Below this, a widget tree is a loop or a lie.
constexpr int kDepthBound = 80;

const char kRegistry[] = "org.a11y.atspi.Registry";
const char kRootPath[] = "/org/a11y/atspi/accessible/root";
const char kAccessible[] = "org.a11y.atspi.Accessible";

// The state bits the checks read, by their place in the accessibility
// bus's state set.
struct StateName {
  int bit;
  const char* name;
};
// The table order is the order of the names in the output. Print looks for "showing" by this
// spelling to decide whether to descend, so renaming it here would cut the walk off below the
// first level.
const StateName kStates[] = {{4, "checked"}, {8, "enabled"},  {10, "expanded"}, {12, "focused"},
                             {20, "pressed"}, {23, "selected"}, {25, "showing"}};

// Both parts are needed to address an object: a path is unique only within its service, and a
// child may live in another service than its parent.
struct Node {
  QString service;
  QString path;
};

class Walker {
 public:
  explicit Walker(QDBusConnection bus) : bus_(std::move(bus)) {}

  // A failure comes back as an error message, not an exception, so callers check for ReplyMessage
  // before they touch the arguments.
  QDBusMessage Call(const Node& node, const char* interface, const char* method,
                    const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(args);
    return bus_.call(message, QDBus::Block, kCallBoundMs);
  }

  QVariant Property(const Node& node, const char* interface, const char* name) {
    const QDBusMessage reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                                    {QString::fromLatin1(interface), QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Properties.Get wraps its answer in a D-Bus variant, which has to be unwrapped to reach the
    // value itself.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
  }

  QList<Node> Children(const Node& node) {
    QList<Node> children;
    const QDBusMessage reply = Call(node, kAccessible, "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return children;
    // Const matters: it selects QDBusArgument's reading overload of beginStructure, where a
    // non-const object would start writing. The reads must follow the wire order, service name and
    // then object path.
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      Node child;
      QDBusObjectPath path;
      list.beginStructure();
      list >> child.service >> path;
      list.endStructure();
      child.path = path.path();
      children.append(child);
    }
    list.endArray();
    return children;
  }

  // The process behind a bus name, 0 when unknown.
  uint ProcessOf(const QString& service) {
    // Asked of the bus daemon over the same connection, since a service name such as ":1.5" means
    // something only on the bus that gave it out.
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    message.setArguments({service});
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallBoundMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    return reply.arguments().at(0).toUInt();
  }

  QString RoleName(const Node& node) {
    const QDBusMessage reply = Call(node, kAccessible, "GetRoleName");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QStringLiteral("?");
    // Turns "spin button" into "spin-button", the form Print compares with.
    return reply.arguments().at(0).toString().replace(QLatin1Char(' '), QLatin1Char('-'));
  }

  QStringList States(const Node& node) {
    QStringList names;
    const QDBusMessage reply = Call(node, kAccessible, "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return names;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().at(0));
    for (const StateName& state : kStates) {
      const int word = state.bit / 32;
      // The set arrives as 32-bit words: bit 25 is word 0, shifted by 25. The size check makes a
      // state read as unset when the reply is too short to hold it.
      if (word < words.size() && (words[word] >> (state.bit % 32)) & 1u) names << QString::fromLatin1(state.name);
    }
    return names;
  }

  // On the screen, as "x y w h".
  QString Extents(const Node& node) {
    // Coordinate type 0 asks for screen positions. It must be a uint, because D-Bus matches
    // arguments by exact type.
    const QDBusMessage reply = Call(node, "org.a11y.atspi.Component", "GetExtents", {uint(0)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QStringLiteral("- - - -");
    const QDBusArgument box = reply.arguments().at(0).value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    box.beginStructure();
    box >> x >> y >> w >> h;
    box.endStructure();
    return QStringLiteral("%1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h);
  }

  // One line a node: depth, role, extents, states, value (a slider's
  // position, a text field's text), name and description, tab-separated. Below a node that is not showing nothing
  // shows, so the walk does not go there.
  void Print(const Node& node, int depth) {
    if (depth > kDepthBound) return;
    const QString role = RoleName(node);
    const QStringList states = States(node);
    QString value = QStringLiteral("-");
    if (role == QLatin1String("slider") || role == QLatin1String("spin-button") ||
        role == QLatin1String("dial")) {
      const QVariant current = Property(node, "org.a11y.atspi.Value", "CurrentValue");
      if (current.isValid()) value = QString::number(current.toDouble(), 'g', 10);
    }
    if (role == QLatin1String("text")) {
      // From 0 to -1 means the whole text. The simplified call below folds tabs and line breaks
      // into single spaces, without which a text of several lines would break the one-line,
      // tab-separated format.
      const QDBusMessage text = Call(node, "org.a11y.atspi.Text", "GetText", {0, -1});
      if (text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty()) {
        const QString shown = text.arguments().at(0).toString().simplified();
        if (!shown.isEmpty()) value = shown;
      }
    }
    const QString name = Property(node, kAccessible, "Name").toString().simplified();
    const QString description = Property(node, kAccessible, "Description").toString().simplified();
    std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%s\n", depth, qPrintable(role), qPrintable(Extents(node)),
                qPrintable(states.isEmpty() ? QStringLiteral("-") : states.join(QLatin1Char(','))),
                qPrintable(value), qPrintable(name), qPrintable(description));
    // Depth 0 is exempt because it is the application object, not a widget, and need not report
    // itself as showing. A hidden widget still gets its own line; only its children are left out.
    if (depth > 0 && !states.contains(QLatin1String("showing"))) return;
    for (const Node& child : Children(node)) Print(child, depth + 1);
  }

 private:
  QDBusConnection bus_;
};

}  // namespace

int PrintAccessibleTree(const QString& application) {
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, kCallBoundMs);
  if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
    std::fprintf(stderr, "no accessibility bus on the session bus\n");
    return 1;
  }
  QDBusConnection bus =
      QDBusConnection::connectToBus(address.arguments().at(0).toString(), QStringLiteral("windowcheck-a11y"));
  if (!bus.isConnected()) {
    std::fprintf(stderr, "could not reach the accessibility bus\n");
    return 1;
  }
  Walker walker(bus);
  const Node registry{QString::fromLatin1(kRegistry), QString::fromLatin1(kRootPath)};
  bool isNumber = false;
  // Text that is not a number gives 0. The test for 0 in the loop then keeps it from matching
  // services whose process ProcessOf could not find, which are also 0.
  const uint process = application.toUInt(&isNumber);
  int found = 0;
  QStringList others;
  for (const Node& app : walker.Children(registry)) {
    const QString name = walker.Property(app, kAccessible, "Name").toString();
    const bool byProcess = process != 0 && walker.ProcessOf(app.service) == process;
    // A name must match exactly, including case. Digits are compared as a name too, so an
    // application called "1234" is found either way.
    if (!byProcess && name != application) {
      others << name;
      continue;
    }
    // The loop goes on after a match, so two running copies with the same name are both printed,
    // each starting again at depth 0.
    walker.Print(app, 0);
    ++found;
  }
  if (found == 0)
    std::fprintf(stderr, "no application named %s on the accessibility bus, only: %s\n", qPrintable(application),
                 qPrintable(others.join(QStringLiteral(", "))));
  return found > 0 ? 0 : 1;
}
