// A parameter control for the window's tests: it stands under the keys it
// is given, logs every value it is shown as "<name>=<value>" into a
// shared log, and can report a value, finish an edit, or answer a shown
// value above its ceiling with the ceiling, as a clamping control does.
#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "ui/controls/parameter_control.h"

class ProbeControl : public ParameterControl {
  Q_OBJECT

 public:
  ProbeControl(const QString& name, QVector<int> keys, QStringList* log);

  QVector<int> Keys() override { return keys_; }

  // Emits ValueChanged for the first key.
  void Report(const QVariant& value) { emit ValueChanged(keys_.value(0), value); }
  void FinishEdit() { emit AddUndoStep(); }

  // Shown values above this come back as ValueChanged(key, ceiling).
  int ceiling = -1;
  // Called at each shown value, before the log line.
  std::function<void()> onShown;

 public slots:
  void SetValueWithKey(int key, QVariant val) override;

 signals:
  void AddUndoStep();

 private:
  QString name_;
  QVector<int> keys_;
  QStringList* log_;
};
