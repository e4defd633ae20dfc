/*
 * Checks "/"-joined text and splits it into a vector of names. It then builds related paths
 * (parent, child, text, containment) by copying and editing that vector. An empty vector is the
 * root.
 */
#include "RelativePath.h"

#include <algorithm>

bool RelativePath::IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast keeps bytes of 0x80 and above, such as UTF-8 letters, from reading as negative
        // and being taken for control characters.
        return c == '/' || byte < 0x20 || byte == 0x7f;
    });
}

bool RelativePath::IsName(std::string_view name)
{
    // The two-byte view includes the NUL; a plain literal would end before it and look only for
    // "/".
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == name.npos;
}

std::optional<RelativePath> RelativePath::Parse(std::string_view text, bool allowRoot, bool anyBytes)
{
    RelativePath path;
    if (text.empty()) {
        if (allowRoot)
            return path;
        return std::nullopt;
    }
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        // Each name is the text up to the next slash; "a//b", "/a" and "a/" each yield an empty
        // name and are refused.
        const std::string_view name = text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
        if (!(anyBytes ? IsName(name) : IsPlainName(name)))
            return std::nullopt;
        path.m_names.emplace_back(name);
        if (slash == std::string_view::npos)
            return path;
        start = slash + 1;
    }
}

const std::string& RelativePath::Name() const
{
    static const std::string none;
    // A static empty string, so the returned reference stays valid for the root.
    return m_names.empty() ? none : m_names.back();
}

RelativePath RelativePath::Parent() const
{
    RelativePath parent = *this;
    if (!parent.m_names.empty())
        parent.m_names.pop_back();
    return parent;
}

RelativePath RelativePath::Child(const std::string& name) const
{
    RelativePath child = *this;
    child.m_names.push_back(name);
    return child;
}

std::string RelativePath::Text() const
{
    std::string text;
    for (const std::string& name : m_names) {
        if (!text.empty())
            text += '/';
        text += name;
    }
    return text;
}

bool RelativePath::IsWithin(const RelativePath& other) const
{
    // "a/b" is within "a" and within the root; "a" is not within "a/b".
    return other.m_names.size() <= m_names.size()
        && std::equal(other.m_names.begin(), other.m_names.end(), m_names.begin());
}
