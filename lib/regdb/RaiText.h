// Text utilities of the register database: file names, trailing blanks, capitals, redefinition checks.
#pragma once

// Each returns its result in a static buffer of its own, valid until its next call; null on misuse.
const char* stripPath(const char* szFullpath);
const char* stripTail(const char* szIn);
const char* fileExtension(const char* szFile, const char* szExt);
const char* filePath(const char* szFullpath);
const char* extractFileName(const char* szFullPathFile);
const char* extractUpperFileName(const char* szFullPathFile);
const char* stripTrailingSpace(const char* input);
const char* toUpperCase(const char* str);

// True when the keyword guarded by seen was met before (and reports it); otherwise marks it seen.
bool checkRedefinition(unsigned char& seen, const char* szDesc, unsigned short line);
