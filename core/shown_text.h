// The operator's words in the panel's language. The code and the view keep
// the Dutch words of the machine's documentation, marked for lupdate with
// QT_TRANSLATE_NOOP("Panel", ...); the windows look each one up where it
// reaches a widget, so that the log, the files and the MQTT payloads stay
// Dutch. Without an installed translator (Language=nl, and every test that
// installs none) each text comes back as it is.
#pragma once

#include <QString>
#include <string>

// The context of every text the core marks.
inline constexpr const char* kTextContext = "Panel";

QString ShownText(const std::string& dutch);
// For a text the core composes from words (a title with the version, a
// line of the alarm list).
std::string ShownWords(const char* dutch);
