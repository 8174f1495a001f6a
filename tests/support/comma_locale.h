// Switches the process to a locale whose decimal point is ',' for the
// lifetime of the object, the way QCoreApplication does from LANG, and
// restores the previous locale afterwards.
#pragma once

#include <clocale>
#include <cstring>
#include <string>

class CommaLocale {
 public:
  CommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    m_previous = previous ? previous : "C";
    for (const char* name : {"nl_NL.UTF-8", "nl_NL.utf8", "nl_NL", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        m_name = name;
        return;
      }
    }
    std::setlocale(LC_ALL, m_previous.c_str());
  }
  ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return !m_name.empty(); }
  const std::string& name() const { return m_name; }

  static constexpr const char* kSkipMessage =
      "no locale with ',' as decimal point is installed (tried nl_NL.UTF-8, de_DE.UTF-8, "
      "fr_FR.UTF-8); generate one, e.g. with locale-gen, to run this test";

 private:
  std::string m_previous;
  std::string m_name;
};
