// A small RTF reader for previews: the document's text with its paragraph and line breaks
// and tabs, in Windows-1252. Formatting, tables of fonts, colours and styles, pictures and
// other destinations are skipped. Never reads past its input, whatever the input holds.
#pragma once
#include <string>
#include <string_view>

// Paragraphs end in '\n'; characters outside Windows-1252 become '?'.
std::string RtfToText(std::string_view rtf);
