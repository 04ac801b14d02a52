// The photo-sharing sign-in token: where it is kept and the move of a token
// that earlier versions kept in the clear in the settings file.
//
// The token lives in the keyring (service "Velquor Daubery 4", key
// "Flickr/token"); without a keyring, in the file "sharing-token" of the
// product's folder of the user's configuration folder
// ($XDG_CONFIG_HOME/Velquor/Daubery 4). The settings keep the user name
// only.
#pragma once

#include <QLatin1String>
#include <QString>
#include <memory>

#include "share/secret_store.h"

class QSettings;

inline const QLatin1String kSharingTokenKey("Flickr/token");
inline const QLatin1String kSharingTokenFileName("sharing-token");
// Where earlier versions kept the token in the clear: the key "token" of
// the settings group "Flickr".
inline const QLatin1String kClearTokenSetting("Flickr/token");

// "Velquor Daubery 4".
QString SharingTokenService();
// $XDG_CONFIG_HOME/Velquor/Daubery 4.
QString SharingTokenFolder();

// The keyring with the file behind it.
std::unique_ptr<SecretStore> CreateSharingTokenStore();

enum class ClearTokenMove {
  kNoneFound,
  kMoved,
  // The store took nothing: the clear copy stays, so the user stays signed in.
  kStoreFailed,
  // The store holds the token but the settings file could not be rewritten.
  kClearCopyKept,
};

// Moves a token kept in the clear in settings (at its top level) into
// store and removes the clear copy; an empty clear token is just removed.
ClearTokenMove MigrateLegacyToken(QSettings& settings, SecretStore& store);
