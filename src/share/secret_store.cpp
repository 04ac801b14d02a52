/*
 * Gives each SecretStatus a short fixed word; kFailed leaves the switch and shares "failed" with
 * values outside the enumeration.
 */
#include "share/secret_store.h"

const char* SecretStatusName(SecretStatus status) {
  switch (status) {
    case SecretStatus::kOk:
      return "ok";
    case SecretStatus::kNotFound:
      return "not found";
    case SecretStatus::kUnavailable:
      return "unavailable";
    case SecretStatus::kRefused:
      return "refused";
    case SecretStatus::kFailed:
      break;
  }
  return "failed";
}
