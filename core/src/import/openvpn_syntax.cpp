/*
 * Splits a profile into an ordered list of directives and a map of inline blocks.
 * read_profile_lines goes through the trimmed lines with one piece of state, the block that is
 * open: while there is one, lines are collected as plain text until its closing tag. Outside a
 * block a line is a comment, an opening tag or a directive, and directives go through
 * tokenize_profile_line for quotes and escapes. The first error ends the read, so a caller gets
 * the complete result or none.
 */
#include "import/openvpn_syntax.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "import/text_lines.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

constexpr std::array<std::string_view, 9> kInlineBlockNames = {
    "ca", "dh", "key", "cert", "tls-auth", "tls-crypt", "extra-certs", "tls-crypt-v2", "auth-user-pass"};

// The comparison is exact, so the name must already be in lower case.
bool is_inline_block_name(std::string_view name) {
  for (std::string_view known : kInlineBlockNames) {
    if (known == name) return true;
  }
  return false;
}

// Length of the UTF-8 sequence at `pos`; 1 for a byte that starts no valid sequence, so that
// stray bytes pass through as ordinary characters instead of stopping the reader.
std::size_t scalar_length(std::string_view s, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(s[pos]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  // A lead byte only promises a length; a sequence cut off by the end of the line or with wrong
  // following bytes is taken as one stray byte.
  if (length == 1 || pos + length > s.size() || !text::is_valid_utf8(s.substr(pos, length))) return 1;
  return length;
}

bool is_white_space_at(std::string_view scalar) {
  if (scalar.size() == 1) return text::is_white_space(static_cast<unsigned char>(scalar[0]));
  const auto decoded = text::decode_utf8(scalar);
  return decoded && decoded->size() == 1 && text::is_white_space((*decoded)[0]);
}

// ASCII that is neither white space, a quote nor a backslash.
bool is_plain_ascii(char c) {
  // '#' and ';' count as plain, because they begin a comment only where a token could start.
  const auto b = static_cast<unsigned char>(c);
  return b > ' ' && b < 0x7F && c != '"' && c != '\'' && c != '\\';
}

void append_scalar(std::string& token, std::string_view scalar) {
  if (scalar.size() == 1)
    token.push_back(scalar[0]);
  else
    token.append(scalar);
}

}  // namespace

// One pass with three states: inside a token, inside a quote, after a backslash. `in_token` is
// kept apart from `token` being empty so that a quoted "" still yields an argument. Quotes do not
// end a token: "a b"#c gives the single token a b#c.
Result<std::vector<std::string>, ReaderError> tokenize_profile_line(std::string_view line) {
  std::vector<std::string> tokens;
  std::string token;
  bool in_token = false;
  char open_quote = '\0';  // '\0' when no quote is open
  bool escape_pending = false;

  tokens.reserve(4);
  for (std::size_t pos = 0; pos < line.size();) {
    // ASCII needs no decoding; only other scalars go through the UTF-8 checks.
    const bool ascii = static_cast<unsigned char>(line[pos]) < 0x80;
    const std::size_t length = ascii ? 1 : scalar_length(line, pos);
    const std::string_view scalar = line.substr(pos, length);
    pos += length;
    // A multi-byte character leaves '\0' here, so it cannot match a quote, a backslash or a
    // comment sign.
    const char c = length == 1 ? scalar[0] : '\0';
    const bool white = ascii ? (c == ' ' || (c >= '\t' && c <= '\r')) : is_white_space_at(scalar);

    if (escape_pending) {
      append_scalar(token, scalar);
      escape_pending = false;
    } else if (c == '\\' && open_quote != '\'') {
      // Applies outside quotes and within double quotes; between single quotes a backslash is
      // ordinary text.
      escape_pending = true;
      in_token = true;
    } else if (open_quote != '\0') {
      if (c == open_quote)
        open_quote = '\0';
      else
        append_scalar(token, scalar);
    } else if (c == '"' || c == '\'') {
      open_quote = c;
      in_token = true;
    } else if (white) {
      if (in_token) {
        tokens.push_back(std::move(token));
        // A moved-from string has no guaranteed content, so it is cleared before the next token.
        token.clear();
        in_token = false;
      }
    } else if ((c == '#' || c == ';') && !in_token) {
      break;
    } else {
      // Take the run of plain ASCII that follows in one step: inside a token nothing in it
      // changes the state.
      std::size_t end = pos;
      while (end < line.size() && is_plain_ascii(line[end])) ++end;
      append_scalar(token, scalar);
      token.append(line.substr(pos, end - pos));
      pos = end;
      in_token = true;
    }
  }
  if (open_quote != '\0' || escape_pending) return malformed();
  if (in_token) tokens.push_back(std::move(token));
  return tokens;
}

Result<ProfileLines, ReaderError> read_profile_lines(std::string_view text) {
  ProfileLines out;
  std::optional<std::string> open_block;
  std::vector<std::string_view> block_lines;

  const std::vector<std::string_view> lines = split_text_lines(text);
  out.directives.reserve(lines.size());
  for (std::string_view raw : lines) {
    const std::string_view line = text::trim(raw);
    if (open_block) {
      // The 3 stands for "</" and ">": closing "ca" takes exactly five characters, in either
      // letter case. Other lines, even comments or tags, belong to the block.
      const bool closes = line.size() == open_block->size() + 3 && line.starts_with("</") && line.back() == '>' &&
                          text::equals_ascii_ci(line.substr(2, open_block->size()), *open_block);
      if (!closes) {
        block_lines.push_back(line);
        continue;
      }
      std::string joined;
      for (std::size_t i = 0; i < block_lines.size(); ++i) {
        if (i > 0) joined.push_back('\n');
        joined.append(block_lines[i]);
      }
      // Trimming the joined text drops blank lines at the ends only; inner ones stay, which lets
      // an empty password line be noticed.
      out.blocks.emplace(std::move(*open_block), std::string(text::trim(joined)));
      // Moving the name out leaves the optional engaged, so it needs a reset for the block to
      // count as closed.
      open_block.reset();
      block_lines.clear();
      continue;
    }

    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '<' && line.back() == '>' && !line.starts_with("</")) {
      std::string name = text::to_ascii_lower(line.substr(1, line.size() - 2));
      std::string tag = "<" + name + ">";
      // A second block of the same name is an error; neither copy silently wins.
      if (out.blocks.contains(name)) return malformed(std::move(tag));
      if (!is_inline_block_name(name)) return unsupported_option(std::move(tag));
      open_block = std::move(name);
      continue;
    }

    auto tokens = tokenize_profile_line(line);
    if (!tokens) return tokens.error();
    if (tokens->empty()) continue;
    OpenVpnDirective directive;
    directive.name = text::to_ascii_lower((*tokens)[0]);
    if (directive.name.starts_with("--")) directive.name.erase(0, 2);
    tokens->erase(tokens->begin());
    directive.args = std::move(*tokens);
    out.directives.push_back(std::move(directive));
  }
  // The text ended before the closing tag, so the block may be cut short and is refused.
  if (open_block) return malformed("<" + *open_block + ">");
  return out;
}

}  // namespace zorv::importer
