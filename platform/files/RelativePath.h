#pragma once
// A path below a root, as the installer's records name it: one or more
// plain names joined by "/". Records are read back as untrusted input (a
// person, another program or a damaged disk may have changed them), so a
// path is only taken when it cannot lead anywhere but below its root: no
// absolute path, no "." or "..", no empty name, no control character (a
// newline would forge a line of the record it came from).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RelativePath {
public:
    RelativePath() = default;   // the root itself

    // nullopt for anything but a plain relative path (see above). An empty
    // text is the root only when allowRoot is set. With anyBytes the names
    // may hold control characters (IsName): for a record that escapes them,
    // whose lines they cannot forge.
    static std::optional<RelativePath> Parse(std::string_view text, bool allowRoot = false, bool anyBytes = false);
    // Whether name can be one component: not empty, ".", "..", and holding
    // no "/" and no control character.
    static bool IsPlainName(std::string_view name);
    // Whether name is one the system allows: not empty, ".", "..", and
    // holding no "/" and no NUL; any other byte goes.
    static bool IsName(std::string_view name);

    bool IsRoot() const { return m_names.empty(); }
    const std::vector<std::string>& Names() const { return m_names; }
    const std::string& Name() const;      // the last name; "" for the root
    RelativePath Parent() const;          // the root's parent is the root
    // This path with name appended; name must be a plain name.
    RelativePath Child(const std::string& name) const;
    std::string Text() const;             // names joined by "/"; "" for the root
    // Whether this path is other or lies below it.
    bool IsWithin(const RelativePath& other) const;

    bool operator==(const RelativePath&) const = default;
    bool operator<(const RelativePath& other) const { return m_names < other.m_names; }

private:
    std::vector<std::string> m_names;
};
