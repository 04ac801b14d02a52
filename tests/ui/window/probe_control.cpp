#include "probe_control.h"

ProbeControl::ProbeControl(const QString& name, QVector<int> keys, QStringList* log)
    : ParameterControl(keys.value(0)), name_(name), keys_(std::move(keys)), log_(log) {}

void ProbeControl::SetValueWithKey(int key, QVariant val) {
  if (!keys_.contains(key)) return;
  if (onShown) onShown();
  if (log_ != nullptr) *log_ << QStringLiteral("%1=%2").arg(name_, val.toString());
  if (ceiling >= 0 && val.toInt() > ceiling) emit ValueChanged(key, ceiling);
}
