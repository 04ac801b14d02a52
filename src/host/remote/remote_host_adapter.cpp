// The remote adapter as a whole: construction, the poll of the plug-in's
// channel, the handlers of its requests, keep-alive, OK, Cancel and finished
// rendering, progress and abort, the lost plug-in and the host flags.
#include "host/remote/remote_host_adapter.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "filter/general_filter.h"
#include "ipc/ipc_error.h"
#include "ipc/ipc_names.h"
#include "ipc/memory_buffer.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "ui/services/clock.h"

namespace {

HostColor ToHostColor(const WireColor& wire) {
  HostColor color;
  for (int i = 0; i < 4; ++i) color.components[i] = int16_t(wire[size_t(i)]);
  return color;
}

QString LinkLostText() {
  return QCoreApplication::translate("RemoteHostAdapter",
                                     "An unexpected error has occurred.  The filter will now exit.");
}

}  // namespace

HostInfo HostInfo::FromMessage(const msgHostInfo& msg) {
  HostInfo info;
  for (int i = 0; i < kFlagCount; ++i) info.flags[i] = msg.HostFlag(i);
  info.background = ToHostColor(msg.Background());
  info.foreground = ToHostColor(msg.Foreground());
  return info;
}

RemoteHostAdapter::RemoteHostAdapter(QString name, int pid, RemoteLinkServices linkServices)
    : IHostAdapter(nullptr),
      ClientProxy(name.toStdString(), pid, linkServices.timings),
      services(std::move(linkServices)),
      serverName(name),
      clientPid(pid) {
  if (services.log) {
    SetDebugSink([this](const std::string& line) { Log(QString::fromStdString(line)); });
  }
  const std::string server = serverName.toStdString();
  outData = std::make_unique<IPCMemoryBuffer>(server, "OutData", server, kOutDataBytes, true);
  ccOutBuffer = std::make_unique<IPCMemoryBuffer>(server, "CCOutBuffer", server, kColorCorrectBytes, true);
  ccInBuffer = std::make_unique<IPCMemoryBuffer>(server, "CCInBuffer", server, kColorCorrectBytes, true);

  pyramid.Clear();
  connect(&pyramid, &ImagePyramid::PyramidCompleted, this, &RemoteHostAdapter::PyramidCompleted);

  const std::pair<int, void (RemoteHostAdapter::*)(msgBase*)> handlers[] = {
      {kMsgHostInfo, &RemoteHostAdapter::OnHostInfo},
      {kMsgImageInfoNewEngine, &RemoteHostAdapter::OnImageInfo},
      {kMsgImageInfoKeptEngine, &RemoteHostAdapter::OnImageInfoReused},
      {kMsgShowUI, &RemoteHostAdapter::OnShowUI},
      {kMsgHideUI, &RemoteHostAdapter::OnHideUI},
      {kMsgActivateWindow, &RemoteHostAdapter::OnActivateWindow},
      {kMsgSetParameters, &RemoteHostAdapter::OnSetParameters},
      {kMsgGetParameters, &RemoteHostAdapter::OnGetParameters},
      {kMsgGetParametersSize, &RemoteHostAdapter::OnGetParametersSize},
      {kMsgOutputWritten, &RemoteHostAdapter::OnOutputWritten},
      {kMsgNewLayerFlag, &RemoteHostAdapter::OnNewLayerFlag},
      {kMsgRender, &RemoteHostAdapter::OnRender},
      {kMsgExitApplication, &RemoteHostAdapter::OnExitApplication},
      {kMsgKeepAlive, &RemoteHostAdapter::OnKeepAlive},
      {kMsgGetNewLayerParameters, &RemoteHostAdapter::OnGetNewLayerParameters},
      {kMsgProgress, &RemoteHostAdapter::OnProgress},
  };
  for (const auto& [selector, handler] : handlers)
    RegisterHandler(selector, [this, handler = handler](msgBase* msg) { (this->*handler)(msg); });

  pollTimer = Clock().CreateTimer(this, IClock::Repeat::kRepeating, [this] { processClientMessage(); });
  pollTimer->Start(services.timings.pollFastMs);
  lastContactMs = NowMs();
}

RemoteHostAdapter::~RemoteHostAdapter() {
  pollTimer.reset();
  pyramid.Clear();
  hostInfo.reset();
  std::atomic_store(&maskBlock, std::shared_ptr<KWImageBuffer>());
  std::atomic_store(&sourceBlock, std::shared_ptr<KWImageBuffer>());
  std::atomic_store(&sourceBlock8, std::shared_ptr<KWImageBuffer>());
  outData.reset();
  ccOutBuffer.reset();
  ccInBuffer.reset();
}

IClock& RemoteHostAdapter::Clock() const { return services.clock ? *services.clock : CurrentClock(); }

int64_t RemoteHostAdapter::NowMs() const { return Clock().ElapsedMs(); }

int RemoteHostAdapter::PollIntervalMs() const { return pollTimer ? pollTimer->IntervalMs() : 0; }

bool RemoteHostAdapter::IsPolling() const { return pollTimer && pollTimer->IsActive(); }

void RemoteHostAdapter::SetPollInterval(int ms) {
  if (pollTimer && pollTimer->IsActive() && pollTimer->IntervalMs() != ms) pollTimer->Start(ms);
}

bool RemoteHostAdapter::IsGuiThread() const { return QThread::currentThread() == thread(); }

void RemoteHostAdapter::Log(const QString& line) const {
  if (services.log) services.log(line);
  else std::fprintf(stderr, "daubery engine: %s\n", line.toLocal8Bit().constData());
}

bool RemoteHostAdapter::PeerChannelExists() const {
  const std::string queue = LinkStem(ServerName()) + RequestChannelName(PeerPid());
  const std::vector<std::string> found = ListSegments(queue);
  return std::find(found.begin(), found.end(), queue) != found.end();
}

// The poll.

bool RemoteHostAdapter::HandleOneMessage(int timeoutMs) {
  if (linkGone) return false;
  try {
    return ProcessIncoming(timeoutMs);
  } catch (const InterProcessException& e) {
    // The queues themselves failed: nothing more can be read or sent.
    Log(QStringLiteral("link failed: %1").arg(QString::fromUtf8(e.what())));
    LinkLost();
    return false;
  } catch (const std::exception& e) {
    // The message was taken; its handler or its selector failed.
    Log(QStringLiteral("request failed: %1").arg(QString::fromUtf8(e.what())));
    if (std::string(e.what()) == ipc_text::kUnableToSendResponse) LinkLost();
  } catch (...) {
    Log(QStringLiteral("request failed"));
  }
  return true;
}

void RemoteHostAdapter::processClientMessage() {
  // What the plug-in has queued is handled in one tick, not one message a
  // tick. After an answer its next request follows at once, so a short wait
  // saves a whole poll interval; the bounds keep a flooding peer from
  // holding the event loop.
  constexpr int kMessagesPerTick = 32;
  constexpr int kFollowUpWaitMs = 2;
  for (int i = 0; i < kMessagesPerTick && IsPolling(); ++i)
    if (!PollStep(i == 0 ? 0 : kFollowUpWaitMs)) return;
}

bool RemoteHostAdapter::PollStep(int timeoutMs) {
  if (linkGone) return false;
  const bool deadlinePending = keepAliveDeadline != -1;
  const bool handled = HandleOneMessage(timeoutMs);
  if (linkGone) return false;
  const int64_t now = NowMs();
  if (handled) {
    lastContactMs = now;
    // Any message but a first keep-alive cancels a pending deadline.
    const bool firstKeepAlive = !deadlinePending && keepAliveDeadline != -1;
    if (!firstKeepAlive) keepAliveDeadline = -1;
    return true;
  }
  if (deadlinePending && now > keepAliveDeadline) {
    linkGone = true;
    if (pollTimer) pollTimer->Stop();
    UnlinkLinkSegments(ServerName());
    if (services.exitProcess) {
      services.exitProcess(0);
    } else {
      std::fflush(nullptr);
      ::_exit(0);
    }
    return false;
  }
  if (now - lastContactMs <= services.timings.idleMs) return false;
  // An unloaded plug-in may end neither its process nor its channel's life
  // with a message; its queue's segment going is the sign.
  if (IsPeerAlive() && PeerChannelExists()) {
    lastContactMs = now;
    return false;
  }
  LinkLost();
  return false;
}

bool RemoteHostAdapter::WaitForOutputAck() {
  const LinkTimings& timings = services.timings;
  const int64_t start = timings.now();
  while (outputAckPending) {
    if (linkGone || timings.now() - start > timings.ackWaitMs) return false;
    HandleOneMessage(timings.ackPollMs);
    // The poll timer cannot run meanwhile: a plug-in gone is noticed here.
    if (outputAckPending && !linkGone && (!IsPeerAlive() || !PeerChannelExists())) LinkLost();
  }
  return true;
}

void RemoteHostAdapter::LinkLost() {
  if (linkGone) return;
  linkGone = true;
  if (pollTimer) pollTimer->Stop();
  aborted.store(true);
  UnlinkLinkSegments(ServerName());
  if (services.linkLost) {
    services.linkLost();
  } else {
    std::fprintf(stderr, "%s\n", LinkLostText().toLocal8Bit().constData());
    QCoreApplication::quit();
  }
}

// Handlers.

void RemoteHostAdapter::OnHostInfo(msgBase* msg) {
  hostInfo = std::make_unique<HostInfo>(HostInfo::FromMessage(msg->As<msgHostInfo>()));
}

void RemoteHostAdapter::OnShowUI(msgBase*) {
  windowShownOrRenderRequested = true;
  // A cancel of an earlier call must not abort this one.
  aborted.store(false);
  SetPollInterval(services.timings.pollSlowMs);
  SelectImage(GetCurrentImageID(), true);
  if (!sourceFetchFailed.load()) {
    emit showUI();
    return;
  }
  // The user's cancel in the host has scheduled the cancel already; any
  // other failure would leave the plug-in waiting for a window.
  if (sourceFetchResult != KWResult::kAborted) onFinishedRendering(GetCurrentImageID(), KWResult::kFailed);
}

void RemoteHostAdapter::OnHideUI(msgBase*) { emit hideUI(); }

void RemoteHostAdapter::OnActivateWindow(msgBase*) {
  if (services.activateWindow) services.activateWindow();
}

void RemoteHostAdapter::OnOutputWritten(msgBase* msg) {
  const int32_t status = msg->As<msgOutputWritten>().Status();
  if (status != 0) {
    aborted.store(true);
    outputRefusal = status;
  }
  outputAckPending = false;
}

void RemoteHostAdapter::OnNewLayerFlag(msgBase* msg) { outputOnNewLayer = msg->As<msgNewLayerFlag>().OnNewLayer(); }

void RemoteHostAdapter::OnRender(msgBase*) {
  if (renderRunning) {
    // Neither a second render nor clearing the first one's abort.
    Log(QStringLiteral("render request during a render ignored"));
    return;
  }
  SetPollInterval(services.timings.pollSlowMs);
  windowShownOrRenderRequested = true;
  aborted.store(false);
  outputRefusal = 0;
  renderRunning = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{renderRunning};
  emit RenderFiles(GetImageIDs());
}

void RemoteHostAdapter::OnExitApplication(msgBase*) {
  if (pollTimer) pollTimer->Stop();
  // A render under way stops at its next abort test.
  aborted.store(true);
  UnlinkLinkSegments(ServerName());
  emit exitApplication();
}

void RemoteHostAdapter::OnKeepAlive(msgBase* msg) {
  // The plug-in gave up its channel's removal before it sent this.
  if (PeerChannel()) PeerChannel()->SetOwner(true);
  const int32_t seconds = msg->As<msgKeepAlive>().Seconds();
  keepAliveDeadline = seconds <= 0 ? -1 : NowMs() + int64_t(seconds) * 1000;
}

void RemoteHostAdapter::OnGetNewLayerParameters(msgBase*) {
  msgGetNewLayerParametersResponse reply;
  try {
    if (GeneralFilter* general = GeneralFilter::Instance()) {
      reply.SetNewLayerMode(general->GetNewLayerMode());
      const QByteArray title = general->GetFilterTitle().toUtf8();
      reply.SetFilterTitle(std::string_view(title.constData(), size_t(title.size())));
      const QByteArray record = general->GetSettingsRecordTitle().toUtf8();
      reply.SetSettingsRecordTitle(std::string_view(record.constData(), size_t(record.size())));
      const QString display = general->GetCurrentSettingDisplayName();
      reply.SetDisplayName(std::u16string_view(reinterpret_cast<const char16_t*>(display.utf16()),
                                               size_t(display.size())));
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("new-layer settings not known: %1").arg(QString::fromUtf8(e.what())));
    reply = msgGetNewLayerParametersResponse();
  }
  SendResponse(reply);
}

void RemoteHostAdapter::OnProgress(msgBase*) { aborted.store(true); }

// Messages to the plug-in.

void RemoteHostAdapter::onOK() {
  // The foreground grant of other systems has no counterpart here.
  try {
    sendMessage(msgOK());
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
    LinkLost();
  }
}

void RemoteHostAdapter::onCancel() {
  try {
    sendMessage(msgCancel());
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
    LinkLost();
  }
}

void RemoteHostAdapter::onFinishedRendering(int ImageID, int result) {
  // The verdict waits for the host's answer to the last block: a block the
  // host refused, or never took, is no finished render.
  if (outputAckPending && IsGuiThread()) {
    WaitForOutputAck();
    if (linkGone) return;
    if (outputAckPending && result == KWResult::kDone) result = KWResult::kFailed;
  }
  if (outputRefusal != 0 && result == KWResult::kDone)
    result = outputRefusal == 1 || outputRefusal == -128 ? KWResult::kAborted
             : outputRefusal == -108                     ? KWResult::kOutOfMemory
                                                         : KWResult::kFailed;
  msgFinishedRendering msg;
  msg.SetImageId(ImageID);
  msg.SetResult(result);
  try {
    sendMessage(msg);
    // The plug-in's questions about the finished call follow at once.
    SetPollInterval(services.timings.pollFastMs);
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
    LinkLost();
  }
}

void RemoteHostAdapter::requestCancel() {
  DestroyImagePyramid();
  onCancel();
}

void RemoteHostAdapter::DestroyImagePyramid() { pyramid.Clear(); }

void RemoteHostAdapter::PyramidCompleted() { emit ImagePyramidDone(); }

// Progress and abort, from render threads: a post that does not fit at once
// is dropped, and nothing here waits or throws.

bool RemoteHostAdapter::IsAborted() {
  if (aborted.load() || IsBroken()) return true;
  msgProgress poll;
  poll.SetValue(msgProgress::kTestAbort);
  TryPostNow(poll);
  // The plug-in's answer sets the flag for a later call.
  return aborted.load();
}

void RemoteHostAdapter::SetProgress(double fraction, QString) {
  if (aborted.load() || IsBroken()) return;
  msgProgress progress;
  progress.SetValue(int32_t(std::clamp(fraction, 0.0, 1.0) * msgProgress::kTotal));
  TryPostNow(progress);
}

// The host flags and colours.

bool RemoteHostAdapter::HostInfoByte4() { return hostInfo && hostInfo->Byte4(); }
bool RemoteHostAdapter::HasScriptParameters() { return hostInfo && hostInfo->HasScriptParameters(); }
bool RemoteHostAdapter::IsInSmartLayer() { return hostInfo && hostInfo->InSmartLayer(); }
bool RemoteHostAdapter::IsPlayingBackAction() { return hostInfo && hostInfo->PlayingBackAction(); }
bool RemoteHostAdapter::CanOutputToNewLayer() { return hostInfo && hostInfo->CanOutputToNewLayer(); }
bool RemoteHostAdapter::IsMaskFromTransparency() { return hostInfo && hostInfo->MaskFromTransparency(); }
bool RemoteHostAdapter::IsMaskFullySelected() { return hostInfo && hostInfo->MaskFullySelected(); }

void RemoteHostAdapter::GetForegroundColor(int& colorModel, HostColor& color) {
  if (!hostInfo) return;
  colorModel = kColorModelRGB;
  color = hostInfo->foreground;
}

void RemoteHostAdapter::GetBackgroundColor(int& colorModel, HostColor& color) {
  if (!hostInfo) return;
  colorModel = kColorModelRGB;
  color = hostInfo->background;
}
