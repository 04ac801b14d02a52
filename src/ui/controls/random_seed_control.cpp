/*
 * Lets the user type a seed or draw a random one. Typing only marks the field as edited; the text
 * is checked and reported when the field loses focus, whereas the button reports at once.
 * stored_seed_ keeps the seed last set by the host, taken from the field or drawn, and the field
 * returns to it after an entry out of range.
 */
#include "ui/controls/random_seed_control.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include "filter/general_filter.h"

namespace {

// The filter's current value of key; 0 when there is none.
int CurrentFilterValue(int key) {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->CurrentParameters().value(key).toInt() : 0;
}

}  // namespace

RandomSeedControl::RandomSeedControl(int key)
    : ParameterControl(key), button_(new QPushButton(tr("Random Seed"))), field_(new QLineEdit) {
  int seed = 0;
  RandomGenerator::TimeSeed(seed);
  generator_.SetSeed(seed);

  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
  setToolTip(tr("Controls the random aspect of the filter"));

  field_->setReadOnly(false);
  field_->setValidator(new QIntValidator(lowest_seed_, highest_seed_, field_));
  field_->setMaxLength(4);
  field_->setFixedWidth(field_->fontMetrics().size(Qt::TextSingleLine, QStringLiteral("999900")).width());
  field_->setAlignment(Qt::AlignRight);
  field_->installEventFilter(this);
  // textEdited fires for the user's typing but not for setText, so a seed shown by ShowSeed does
  // not count as an edit.
  connect(field_, &QLineEdit::textEdited, this, [this] { edited_ = true; });

  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  layout->addWidget(field_);
  layout->addStretch();
  setLayout(layout);

  connect(button_, &QPushButton::clicked, this, &RandomSeedControl::OnButtonPressed);
  setStyleSheet(QStringLiteral("QLineEdit:!focus:!hover { border: none ; background-color: transparent; }"));
}

bool RandomSeedControl::eventFilter(QObject* obj, QEvent* event) {
  // Without the edited_ test, merely tabbing through the field would process its text. The event
  // is not consumed, so the line edit still handles its own loss of focus.
  if (obj == field_ && event->type() == QEvent::FocusOut && edited_) OnValueChanged();
  return ParameterControl::eventFilter(obj, event);
}

void RandomSeedControl::SetValueWithKey(int key, QVariant val) {
  if (key != key_) return;
  stored_seed_ = val.toInt();
  ShowSeed(stored_seed_);
}

void RandomSeedControl::OnValueChanged() {
  edited_ = false;
  // Text that is no number, such as an empty field, becomes 0 and is range-checked as 0.
  const int typed = field_->text().toInt();
  if (typed < lowest_seed_ || typed > highest_seed_) {
    ShowSeed(stored_seed_);
    return;
  }
  // Retyping the value the filter already holds reports nothing and adds no undo step.
  if (typed == CurrentFilterValue(key_)) return;
  stored_seed_ = typed;
  emit ValueChanged(key_, typed);
  emit AddUndoStep();
}

void RandomSeedControl::OnButtonPressed() {
  stored_seed_ = generator_.NextInt(lowest_seed_, highest_seed_);
  ShowSeed(stored_seed_);
  emit ValueChanged(key_, stored_seed_);
  emit AddUndoStep();
}

void RandomSeedControl::ShowSeed(int seed) {
  field_->setText(QString::number(seed));
  edited_ = false;
}
