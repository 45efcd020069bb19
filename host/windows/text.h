// The Windows host's text conversions: from the wide (UTF-16) forms in which
// the system keeps every name whole to what the launcher's logic takes, the
// command line as UTF-8 and paths as ANSI bytes that name real files.
#pragma once

#include <string>
#include <vector>

namespace quenlet {

// UTF-16 text as UTF-8 (a lone surrogate becomes U+FFFD).
std::string WideToUtf8(const wchar_t* text, size_t length);

// ANSI text in UTF-16, terminated, for calling the wide forms with the
// logic's paths. (Vectors rather than std::wstring keep the exe small.)
std::vector<wchar_t> AnsiToWide(const char* text);

// 1 with the ANSI form in *ansi when the ANSI code page holds every character
// of text exactly (no best-fit letter, no default character); else 0.
int ToExactAnsi(const wchar_t* text, size_t length, std::string* ansi);

// An ANSI path naming the same file or folder as path: its exact form, else
// its 8.3 short form (the file must exist); 0 when it has neither, as on a
// volume where short names are switched off.
int ToAnsiPath(const wchar_t* path, std::string* ansi);

// ToAnsiPath for an environment value, which users may set in double quotes
// (JAVA_HOME="C:\Program Files\..."): when the terminated text begins and
// ends with one, the path between them is converted and the quotes kept.
int ToAnsiPathKeepingQuotes(std::vector<wchar_t>* text, std::string* ansi);

// The ANSI name of a search result: the long name when it is exact and fits
// a path buffer, else the short name (alternate, empty when there is none);
// 0 when neither will do.
int ToAnsiFileName(const wchar_t* name, const wchar_t* alternate, std::string* ansi);

// The value of an environment variable in UTF-16, terminated; empty when
// it is unset or empty.
std::vector<wchar_t> GetEnvironmentWide(const wchar_t* name);

// The launcher's full path in ANSI form. The folder and the file name are
// judged apart: each keeps its long form when that is exact, else takes its
// short form. 0 when either has neither form or the name cannot be had.
int GetModuleFileNameAnsi(std::string* path);

}  // namespace quenlet
