/*
 * Holds two replaceable functions, the domain-list alert and the signature check, which callers
 * reach without depending on who provides them.
 */
#include "keys/domain_alert.h"

#include <utility>

namespace ward {

namespace {
// A function-local static is built on first use, so installing works even during the static
// initialization of another unit.
std::function<int(wxWindow*)>& alert_fn() {
  static std::function<int(wxWindow*)> fn;
  return fn;
}
std::function<bool(const wxString&)>& signature_fn() {
  static std::function<bool(const wxString&)> fn;
  return fn;
}
}  // namespace

int raise_domain_alert(wxWindow* parent) {
  const auto& fn = alert_fn();
  return fn ? fn(parent) : -1;
}

std::function<int(wxWindow*)> set_domain_alert(std::function<int(wxWindow*)> alert) {
  // After the swap the parameter holds the former function.
  std::swap(alert_fn(), alert);
  return alert;
}

bool domain_list_signature_ok(const wxString& list_path) {
  const auto& fn = signature_fn();
  return fn ? fn(list_path) : false;
}

std::function<bool(const wxString&)> set_domain_signature_check(
    std::function<bool(const wxString&)> check) {
  std::swap(signature_fn(), check);
  return check;
}

}  // namespace ward
