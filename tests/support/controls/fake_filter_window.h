// A stand-in for the filter window as parameter controls see it: it makes
// the three connections a real window makes, records each control under its
// keys and logs what the controls report, in order.
#pragma once

#include <QMultiHash>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class ParameterControl;
class QVBoxLayout;

class FakeFilterWindow : public QWidget {
  Q_OBJECT

 public:
  struct Event {
    enum Kind { kValueChanged, kUndoStep };
    Kind kind;
    int key = 0;       // kValueChanged only
    QVariant value;    // kValueChanged only
  };

  explicit FakeFilterWindow(QWidget* parent = nullptr);
  // Hidden first: hiding moves the focus out of an edit box, which commits
  // and reports to this window while it is still whole.
  ~FakeFilterWindow() override { hide(); }

  // Puts control into the window's layout (the window becomes its parent),
  // connects it and records it under each of its keys.
  void AddControl(ParameterControl* control);
  QList<ParameterControl*> ControlsOf(int key) const { return controls_.values(key); }

  // Hands a value to the controls as a preset load or an undo would.
  void SetParameter(int key, const QVariant& value) { emit CurrentParametersChanged(key, value); }

  const QVector<Event>& Events() const { return events_; }
  // The events as text: "value <key> <value>" and "undo", the key as a
  // number and the value as QVariant::toString().
  QStringList Log() const;
  void ClearEvents() { events_.clear(); }

 signals:
  void CurrentParametersChanged(int key, QVariant value);

 public slots:
  void OnUIParameterChanged(int key, QVariant value);
  void AddStepToUndoStack();

 private:
  QVBoxLayout* layout_;
  QMultiHash<int, ParameterControl*> controls_;
  QVector<Event> events_;
};
