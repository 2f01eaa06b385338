// IniFile: an ini text held as sections of key/value pairs, parsed from a file
// (save area first, then the bundle) or from a string; it answers look-ups,
// takes changes and writes the text back. The runner reads "options.ini"
// through it; the ini builtins keep one open for scripts.
//
// Sections form one singly linked list and each section's keys another; every
// new section or key goes to the head of its list, so a walk of the list sees
// the file's last section first. Names and values compare byte for byte.
//
// Grammar (what the parser accepts, quirks included):
//   - an optional UTF-8 byte-order mark EF BB BF is skipped;
//   - everything before the first "[" is ignored; "[name]" opens a section
//     (the name is every byte up to the next "]", blanks kept);
//   - "key = value": the key runs to the next "=", trailing blanks, line
//     breaks, "#" and ";" removed; a value is quoted ("..." or '...', taken
//     exactly up to the same quote, a line break or the end; the rest of the
//     line is skipped) or plain (up to a line break, "#" or ";", trailing
//     blanks removed); a key whose value would start on the next line is lost;
//   - "#" and ";" start a comment that runs to the end of its line.
// Parsing never fails on bad text; it skips what does not fit.
//
// Written form: per section in list order "[name]" CR LF, then per key in list
// order name="value" CR LF (values always quoted, never escaped). Since every
// new record goes to the head of its list, a parsed text comes back with its
// sections and each section's keys in reverse order.
//
// Not thread-safe: one owner uses an IniFile on one thread at a time.
#pragma once

struct IniKey {
    IniKey* m_pNext;
    char* m_pName;
    char* m_pValue;
};

struct IniSection {
    IniSection* m_pNext;
    IniKey* m_pFirstKey;
    char* m_pName;
};

class IniFile {
public:
    // An empty ini: no file name, no sections.
    IniFile();
    // Copies the name and parses that file (save area when it exists there,
    // else the bundle); an unreadable file gives an empty ini. `read` is not
    // consulted: the file is always read.
    IniFile(const char* fileName, bool read);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of text (null counts as ""). Returns true.
    bool SetText(const char* text);
    // The parser. False when no text is held and the named file cannot be read.
    bool ReadIniFile();

    // The first section with that name, or null.
    IniSection* GetSection(const char* name) const;
    // The value of the first key with that name in the first section with that
    // name; null when either is missing. Owned by the ini.
    const char* GetKey(const char* section, const char* key) const;
    // The C library's decimal reading of the value (leading blanks, sign,
    // digits; 0 without digits), or def when the key is missing.
    int ReadInt(const char* section, const char* key, int def) const;

    // Marks the ini dirty, always. Section "SYSTEM_COMMAND" is a command
    // channel, never stored: key "INI_FILE_FLUSH" with value "NOW" writes the
    // file at once; true. Otherwise false for a missing section or key name;
    // else the first matching key gets a copy of value (null: ""), or a new key
    // goes to the head of the first matching section, or a new section with
    // the key goes to the head of the list; true.
    bool SetKey(const char* section, const char* key, const char* value);
    // Remove the first matching key / section (with its keys): dirty and true,
    // or false when nothing matched.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // Builds the written form; when dirty and named, writes it to the save
    // area (LoadSave::WriteFile: folders made, the old file replaced through a
    // temporary so a failed write keeps it). Clears the dirty flag. Returns
    // the text in a new block from the memory manager; the caller frees it.
    char* WriteIniFile();

    // The head of the section list (the last section of the text).
    IniSection* FirstSection() const { return m_pFirstSection; }

    char* m_pFileName;
    int m_TextLength;
    IniSection* m_pFirstSection;
    int m_Position;
    char* m_pText;
    int m_LineCount;
    bool m_Dirty;

private:
    void Clear();
    bool SkipBlanksAndComments();
    IniSection* ReadSection();
    IniKey* ReadKey();
};
