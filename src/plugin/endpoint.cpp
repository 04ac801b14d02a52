#include "plugin/endpoint.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ipc/ipc_names.h"
#include "ipc/process_watch.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "plugin/engine_launch.h"
#include "plugin/module_state.h"

namespace {

const char kWaitTextEnglish[] =
    "The Velquor plug-in is running in a different window.\nTo return to "
    "Photoshop, please go to the Velquor "
    "Window and press OK or cancel.";
const char kWaitTextJapanese[] =
    "Velquor のプラグインが他のウィンドウで実行中です。 ホスト "
    "アプリケーションに戻るには、Velquor "
    "のウィンドウで [OK] または [キャンセル] を押してください。";

// The engine has gone: its objects go with it, then the failure.
[[noreturn]] void EngineGone(ServerProxy &proxy) {
  UnlinkLinkSegments(proxy.ServerName());
  throw std::runtime_error(ipc_text::kRemoteNotRunning);
}

// A ping that fails because the engine ended leaves its segments behind.
void Ping(ServerProxy &proxy) {
  try {
    proxy.sendRequest<msgPing, msgPingResponse>(msgPing());
  } catch (...) {
    if (!proxy.IsPeerAlive())
      EngineGone(proxy);
    throw;
  }
}

const DauberyPlatformData *Platform() {
  const DauberyFilterRecord *record = Module().record;
  return record != nullptr ? record->platformData : nullptr;
}

void ShowNotice(bool shown) {
  const DauberyPlatformData *platform = Platform();
  if (platform == nullptr)
    return;
  if (shown && platform->setWaitNoticeText != nullptr)
    platform->setWaitNoticeText(WaitNoticeText());
  if (platform->showWaitNotice != nullptr)
    platform->showWaitNotice(shown ? 1 : 0);
}

bool ActivationRequested() {
  const DauberyPlatformData *platform = Platform();
  return platform != nullptr && platform->activationPoll != nullptr &&
         platform->activationPoll() != 0;
}

// Withdraws the notice and drops the wait flag however the wait ends.
class WaitScope {
public:
  explicit WaitScope(ServerProxy &proxy) : proxy_(proxy) {
    proxy_.SetWaitFlag(true);
    ShowNotice(true);
  }
  ~WaitScope() {
    proxy_.SetWaitFlag(false);
    ShowNotice(false);
  }
  WaitScope(const WaitScope &) = delete;
  WaitScope &operator=(const WaitScope &) = delete;

private:
  ServerProxy &proxy_;
};

} // namespace

const char *WaitNoticeText() {
  const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char *name : names) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return std::strncmp(value, "ja", 2) == 0 ? kWaitTextJapanese
                                               : kWaitTextEnglish;
  }
  return kWaitTextEnglish;
}

std::string FreshServerName() {
  for (;;) {
    uint32_t value = 0;
    ssize_t n;
    do
      n = getrandom(&value, sizeof value, 0);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof value))
      throw std::runtime_error("No random server name.");
    // Nine digits, leading zeros kept so every name has the same length.
    std::string name = std::to_string(value % 1000000000u);
    name.insert(0, 9 - name.size(), '0');
    if (ListSegments(LinkStem(name)).empty())
      return name;
  }
}

void EngineEndpoint::Connect(ServerProxy &proxy) {
  proxy.MakeOwnChannel();
  const pid_t engine =
      LaunchServer(GetServerPath(), proxy.ServerName(), int(getpid()));
  // The pidfd is taken at once; the ping then waits for the engine to come up.
  proxy.WatchEngine(engine);
  Ping(proxy);
  proxy.OpenEngineChannel();
}

bool EngineEndpoint::Reconnect(ServerProxy &proxy,
                               const std::string &serverName, int enginePid) {
  if (!IsValidServerName(serverName) || enginePid <= 0)
    throw std::runtime_error("Cannot open NamedMutex");
  // A failed ping marks the link broken for good, so the process is asked
  // first.
  if (!ProcessWatch(pid_t(enginePid)).IsRunning()) {
    UnlinkLinkSegments(serverName);
    throw std::runtime_error("Cannot open NamedMutex");
  }
  const std::string ownName = proxy.ServerName();
  try {
    proxy.UseServerName(serverName);
    proxy.ReopenOwnChannel();
    proxy.WatchEngine(enginePid);
    Ping(proxy);
    proxy.OpenEngineChannel();
  } catch (...) {
    // The call goes on with a new engine under its own name.
    proxy.UseServerName(ownName);
    throw;
  }
  // This call owns the channel again.
  proxy.OwnChannel()->SetOwner(true);
  return true;
}

void EngineEndpoint::RunMessageLoop(ServerProxy &proxy) {
  const LinkTimings &t = proxy.Timings();
  int64_t lastCheck = t.now();
  proxy.SetRunFlag(true);
  while (proxy.RunFlag()) {
    if (proxy.ProcessIncoming(t.replyPieceMs)) {
      lastCheck = t.now();
    } else if (t.now() - lastCheck >= t.livenessMs) {
      lastCheck = t.now();
      if (!proxy.IsPeerAlive())
        EngineGone(proxy);
    }
  }
}

bool EngineEndpoint::ProcessOneMessage(ServerProxy &proxy) {
  return proxy.ProcessIncoming(proxy.Timings().replyPieceMs);
}

void EngineEndpoint::ShowWaitDialog(ServerProxy &proxy, void *) {
  const LinkTimings &t = proxy.Timings();
  // A failure of a handler or of the activation ends the wait first.
  WaitScope scope(proxy);
  int64_t lastCheck = t.now();
  while (proxy.WaitFlag()) {
    if (ActivationRequested())
      SendActivateWindow(proxy);
    bool served = false;
    while (ProcessOneMessage(proxy))
      served = true;
    if (served) {
      lastCheck = t.now();
      continue;
    }
    if (!proxy.WaitFlag())
      break;
    if (t.now() - lastCheck >= t.livenessMs) {
      lastCheck = t.now();
      if (!proxy.IsPeerAlive())
        EngineGone(proxy);
    }
    usleep(useconds_t(t.pollFastMs) * 1000);
  }
}

void EngineEndpoint::CloseWaitDialog(ServerProxy &proxy) {
  proxy.SetWaitFlag(false);
}

void EngineEndpoint::SendExit(ServerProxy &proxy) {
  proxy.sendMessage(msgExitApplication());
}

void EngineEndpoint::SendKeepAlive(ServerProxy &proxy) {
  // The engine holds the plug-in's channel from now on, also on a broken link.
  if (proxy.OwnChannel())
    proxy.OwnChannel()->SetOwner(false);
  msgKeepAlive keep;
  keep.SetSeconds(kKeepAliveSeconds);
  proxy.sendMessage(keep);
}

void EngineEndpoint::SendActivateWindow(ServerProxy &proxy) {
  proxy.sendMessage(msgActivateWindow());
}
