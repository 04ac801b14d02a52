// Sign-in: the stored token's check for "write", or the browser login
// (frob, authorisation page, token). The token goes through the token store
// only; the settings keep the user name.
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "share/secret_store.h"
#include "share/sharing_token.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/share/to_flickr_dialog.h"

namespace {

// Written by getTokenDone, shown by checkTokenDone and removed by ForgetToken.
const char kUserNameKey[] = "Flickr/username";

// A tag absent from the reply gives an empty string, so checkTokenDone treats missing perms like a
// refused permission.
QString FirstValue(const QtfResponse& data, const QString& tag) {
  const auto it = data.constFind(tag);
  return it == data.constEnd() ? QString() : it.value().value;
}

QString FirstAttribute(const QtfResponse& data, const QString& tag, const QString& attribute) {
  const auto it = data.constFind(tag);
  return it == data.constEnd() ? QString() : it.value().attributes.value(attribute);
}

// The service's sign-in failures: one critical box, then the dialog goes.
void ShowSignInFailure(IPromptService& prompts, QWidget* parent, const QString& text) {
  prompts.ShowMessage({QMessageBox::Critical, QCoreApplication::translate("ToFlickrDialog", "Error in Flickr Upload"),
                       text, QMessageBox::Ok, QMessageBox::NoButton, parent});
}

}  // namespace

QString ToFlickrDialog::StoredToken() {
  // Without a store the answer is empty, which sends Authenticate to the browser login.
  if (!deps.tokenStore) return QString();
  // Earlier versions kept the token in the clear in the settings file.
  QSettings settings;
  // Must come before the read, so that a token moved into the store is found by this same call.
  MigrateLegacyToken(settings, *deps.tokenStore);
  const SecretRead read = deps.tokenStore->Read();
  if (read.status == SecretStatus::kOk) return read.secret;
  // A clear copy the store could not take still signs the user in.
  return settings.value(kClearTokenSetting).toString();
}

// An empty token means removal, so an empty string is not written as if it were a sign-in. The
// result tells whether the store carried out the step.
bool ToFlickrDialog::StoreToken(const QString& token) {
  if (!deps.tokenStore) return false;
  if (token.isEmpty()) return deps.tokenStore->Remove() == SecretStatus::kOk;
  return deps.tokenStore->Write(token) == SecretStatus::kOk;
}

// The clear copy in the settings has to go as well: StoredToken falls back on it, and the next
// Authenticate would sign the old user in again.
void ToFlickrDialog::ForgetToken() {
  QSettings settings;
  settings.remove(kUserNameKey);
  settings.remove(kClearTokenSetting);
  if (deps.tokenStore) deps.tokenStore->Remove();
}

// Only starts a request; the sign-in goes on when its reply arrives. A stored token is checked for
// its permissions, which checkTokenDone judges, while an empty one begins the login with a frob
// for getFrobDone. The last map names the reply tags wanted, and those handlers read the same
// tags.
void ToFlickrDialog::Authenticate() {
  const QString token = StoredToken();
  if (!token.isEmpty()) {
    flickr->setToken(token);
    checkTokenRequest =
        flickr->get({QStringLiteral("flickr.auth.checkToken"), {}}, {{QStringLiteral("perms"), QString()}},
                    nullptr);
  } else {
    frobRequest = flickr->get({QStringLiteral("flickr.auth.getFrob"), {}},
                              {{QStringLiteral("frob"), QString()}}, nullptr);
  }
}

// Forgetting comes first, because Authenticate would otherwise find the old token and check it
// instead of starting a new login.
void ToFlickrDialog::ChangeUser() {
  ForgetToken();
  Authenticate();
}

// Second step of the login: shows the authorisation page for the frob and, once the user confirms,
// trades the same frob for a token.
void ToFlickrDialog::getFrobDone(const QtfError& err, const QtfResponse& data) {
  if (err.code != 0) {
    ShowSignInFailure(Prompts(), this,
                      tr("There has been an error connecting to the Flickr servers."
                         "                                                                  "
                         "Error from Flickr : %1.\n Please try again and contact support if the problem "
                         "persists.\n")
                          .arg(err.message));
    reject();
    return;
  }
  const QString frob = FirstValue(data, QStringLiteral("frob"));
  // The page opens before the box, since the box blocks here while the user authorises in the
  // browser. The "write" asked for is the permission checkTokenDone later insists on.
  OpenLink(flickr->authorizationUrl(frob, QStringLiteral("write")));
  const QMessageBox::StandardButton answer = Prompts().ShowMessage(
      {QMessageBox::NoIcon, QString(),
       tr("Press Ok button when you have completed authorization through web browser"), QMessageBox::Ok,
       QMessageBox::Ok, this});
  // The dialog may have been closed while the box was up.
  if (answer != QMessageBox::Ok || cancelled) return;
  // The user tag is requested with its attributes because getTokenDone takes the name from the
  // username attribute, not from the tag's text.
  tokenRequest = flickr->get({QStringLiteral("flickr.auth.getToken"), {{QStringLiteral("frob"), frob}}},
                             {{QStringLiteral("token"), QString()},
                              {QStringLiteral("user"), QStringLiteral("username,fullname")}},
                             nullptr);
}

void ToFlickrDialog::getTokenDone(const QtfError& err, const QtfResponse& data) {
  if (err.code != 0) {
    ShowSignInFailure(Prompts(), this,
                      tr("There has been an error authenticating to the Flickr servers."
                         "                                                                   "
                         "Error from Flickr : %1.\n Please try again and contact support if the problem "
                         "persists.\n")
                          .arg(err.message));
    reject();
    return;
  }
  const QString token = FirstValue(data, QStringLiteral("token"));
  const QString userName = FirstAttribute(data, QStringLiteral("user"), QStringLiteral("username"));
  // Set before storing, so requests in this session carry the token even when the store refuses
  // it.
  flickr->setToken(token);
  QSettings settings;
  settings.setValue(kUserNameKey, userName);
  // An empty token leaves nothing to keep, so a failed removal does not bring up the warning.
  const bool kept = StoreToken(token) || token.isEmpty();
  if (!kept) {
    Prompts().ShowMessage({QMessageBox::Warning, tr("Error in Flickr Upload"),
                           tr("The sign-in could not be stored; you will be asked to sign in again "
                              "next time."),
                           QMessageBox::Ok, QMessageBox::NoButton, this});
  }
  userNameLabel->setText(userName);
  // Check the new token before Upload is enabled; a token the store could
  // not keep is still checked.
  if (!kept) {
    // Authenticate would read the store again, not find this token there and could start the
    // browser login anew, so the check is sent directly with the token already set. The zero delay
    // lets this handler return first, and the call is dropped if the dialog is destroyed before it
    // fires.
    Clock().SingleShot(0, this, [this] {
      checkTokenRequest = flickr->get({QStringLiteral("flickr.auth.checkToken"), {}},
                                      {{QStringLiteral("perms"), QString()}}, nullptr);
    });
  } else {
    Clock().SingleShot(0, this, [this] { Authenticate(); });
  }
}

// Last step of both sign-in paths. A request error and a reply without "write" in perms end in the
// same retry question: perms of "read", for example, fails with the text "Not authorized to
// write." Only a pass enables Upload and loads the lists.
void ToFlickrDialog::checkTokenDone(const QtfError& err, const QtfResponse& data) {
  QString failure;
  bool failed = false;
  if (err.code != 0) {
    failed = true;
    failure = err.message;
  } else if (!FirstValue(data, QStringLiteral("perms")).contains(QLatin1String("write"))) {
    failed = true;
    failure = tr("Not authorized to write.");
  }
  if (failed) {
    const QMessageBox::StandardButton answer = Prompts().ShowMessage(
        {QMessageBox::Information, QCoreApplication::applicationName(),
         tr("Failed to authenticate with Flickr.\n\n Message From Flickr: %1\nDo you want to try again?")
             .arg(failure),
         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, this});
    if (answer == QMessageBox::Yes) {
      // Trying again drops the stored token and starts over from the frob, since checking the same
      // token again would meet the same refusal. Both answers are posted, so this handler has
      // returned before the dialog closes or a new request starts.
      Clock().SingleShot(0, this, [this] { ChangeUser(); });
    } else {
      Clock().SingleShot(0, this, [this] { reject(); });
    }
    return;
  }
  QSettings settings;
  const QString token = StoredToken();
  // An empty result must not replace the token in use: after a failed store, the one set by
  // getTokenDone is the only copy.
  if (!token.isEmpty()) flickr->setToken(token);
  userNameLabel->setText(settings.value(kUserNameKey).toString());
  // Nothing to upload without images.
  uploadButton->setEnabled(!imageIds.isEmpty());
  uploadButton->setDefault(!imageIds.isEmpty());
  // The photo sets are asked for with their id attribute and title only now, after the token has
  // passed the check; the groups follow.
  photosetListRequest = flickr->get({QStringLiteral("flickr.photosets.getList"), {}},
                                    {{QStringLiteral("photoset"), QStringLiteral("id")},
                                     {QStringLiteral("title"), QString()}},
                                    nullptr);
  RequestGroupList();
}
