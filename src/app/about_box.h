// AboutBox: the frameless box with the product logo, the product and
// toolkit versions, the credits and the maker's notice. It has no buttons:
// a left click anywhere on it, labels included, accepts it.
//
// The logos and the built-in credits are plain stand-ins of our own, kept in
// the library's resources (":/product_logo.png", ":/About.png",
// ":/company_logo.png", ":/credits.txt"). A data folder's
// "AboutBox/Credits.txt" replaces the built-in credits.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QString>

class QMouseEvent;

// A label that reports a left click (press and release on it) as clicked.
class AboutBoxLabel : public QLabel {
  Q_OBJECT

 public:
  explicit AboutBoxLabel(QWidget* parent = nullptr);
  explicit AboutBoxLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  AboutBoxLabel* productLogo_;
  AboutBoxLabel* companyLogo_;
};

// The credits text: the data folder's file, else the built-in one, as
// Latin-1 up to the first zero byte; empty when neither opens.
QString AboutBoxCredits();
// The bytes of a credits file as Latin-1 up to the first zero byte.
QString CreditsFromBytes(const QByteArray& bytes);

namespace ProductConstants {
// The maker's notice of rights and trademarks for the foot of the about box.
QString LegalNotice();
}  // namespace ProductConstants
