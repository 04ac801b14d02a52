#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

#include "host/standalone/display_color.h"

namespace {

class NoDisplayProfile final : public DisplayProfileProvider {
 public:
  QByteArray DisplayProfile() override { return QByteArray(); }
};

// Reads the ICC profile that colour managers (colord, dispwin) put on the
// root window of the default screen. The connection is kept; the property
// is read afresh each time, so a new profile shows with the next call.
class X11DisplayProfile final : public DisplayProfileProvider {
 public:
  X11DisplayProfile(xcb_connection_t* connection, int screen)
      : connection_(connection), screen_(screen) {}
  ~X11DisplayProfile() override { xcb_disconnect(connection_); }

  QByteArray DisplayProfile() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (xcb_connection_has_error(connection_)) return QByteArray();
    const xcb_window_t root = Root();
    if (root == XCB_WINDOW_NONE) return QByteArray();
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr);
    if (!atom) return QByteArray();
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE) return QByteArray();

    // In pieces, so that a profile of several megabytes is not one reply.
    QByteArray profile;
    const uint32_t chunkWords = 1u << 18;
    for (uint32_t offsetWords = 0;;) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, offsetWords,
                           chunkWords),
          nullptr);
      if (!reply) return QByteArray();
      const bool bytes = reply->format == 8 && reply->type != XCB_ATOM_NONE;
      const int length = xcb_get_property_value_length(reply);
      if (bytes && length > 0)
        profile.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
      const uint32_t after = reply->bytes_after;
      std::free(reply);
      if (!bytes) return QByteArray();
      if (after == 0 || length <= 0) break;
      offsetWords += uint32_t(length) / 4;
    }
    return profile;
  }

 private:
  xcb_window_t Root() const {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
      if (i == screen_) return it.data->root;
    return XCB_WINDOW_NONE;
  }

  std::mutex mutex_;
  xcb_connection_t* connection_;
  int screen_;
};

}  // namespace

std::unique_ptr<DisplayProfileProvider> MakeSystemDisplayProfileProvider() {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  // xcb_connect never returns null; a failed one carries an error.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return std::make_unique<NoDisplayProfile>();
  }
  return std::make_unique<X11DisplayProfile>(connection, screen);
}
