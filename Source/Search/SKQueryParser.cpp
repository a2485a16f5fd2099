/*
 * Turns query text into a tree of comparisons joined by AND and OR, and turns such a tree back
 * into readable text. The parser descends from Expression through Conjunction and Primary to
 * Comparison, which reads a name, an operator and a value. All steps share one read position and
 * one error text; a step that fails records the reason and returns null or false, and its callers
 * pass that up. Run then yields either a complete tree or no tree and a message.
 */
#include "Search/SKQueryParser.h"

#include <cctype>
#include <cstdlib>

namespace {

// Good for one run, as position and error are not reset. It holds a reference to the text, which
// must outlive it.
class Parser {
 public:
  explicit Parser(const std::string& text) : m_text(text) {}

  std::unique_ptr<SKQueryNode> Run(std::string* error) {
    std::unique_ptr<SKQueryNode> root;
    if (m_text.size() > kSKQueryMaxLength) Fail("the text is longer than 64 KiB");
    else {
      root = Expression(0);
      SkipBlanks();
      // A tree followed by more text is refused as a whole: "a == 1 b" fails at position 8,
      // counted from 1.
      if (root && m_pos < m_text.size()) Fail("unexpected text at " + Where());
    }
    if (!m_error.empty()) root.reset();
    if (error) *error = m_error;
    return root;
  }

 private:
  // The first reason wins, so a later failure cannot hide the place where parsing broke.
  void Fail(const std::string& why) {
    if (m_error.empty()) m_error = why;
  }
  std::string Where() const { return "position " + std::to_string(m_pos + 1); }
  void SkipBlanks() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  // Blanks are skipped even when the token does not follow. m_pos stays within the text size,
  // which compare needs in order not to throw.
  bool Take(const char* token) {
    SkipBlanks();
    const size_t n = std::char_traits<char>::length(token);
    if (m_text.compare(m_pos, n, token) != 0) return false;
    m_pos += n;
    return true;
  }

  // Collects a chain into one flat node: a && b && c gives a single AND with three children.
  // Without a token `first` comes back unwrapped, so a joined node has at least two children. A
  // null operand makes the whole chain null.
  std::unique_ptr<SKQueryNode> Join(SKQueryNode::Kind kind, std::unique_ptr<SKQueryNode> first, int depth,
                                    const char* token) {
    if (!first) return first;
    std::unique_ptr<SKQueryNode> joined;
    while (Take(token)) {
      std::unique_ptr<SKQueryNode> next =
          kind == SKQueryNode::Kind::kOr ? Conjunction(depth) : Primary(depth);
      if (!next) return nullptr;
      if (!joined) {
        joined = std::make_unique<SKQueryNode>();
        joined->kind = kind;
        joined->children.push_back(std::move(first));
      }
      joined->children.push_back(std::move(next));
    }
    return joined ? std::move(joined) : std::move(first);
  }

  // OR operands are whole conjunctions, so && binds tighter: a || b && c reads as a || (b && c).
  std::unique_ptr<SKQueryNode> Expression(int depth) {
    return Join(SKQueryNode::Kind::kOr, Conjunction(depth), depth, "||");
  }
  std::unique_ptr<SKQueryNode> Conjunction(int depth) {
    return Join(SKQueryNode::Kind::kAnd, Primary(depth), depth, "&&");
  }

  std::unique_ptr<SKQueryNode> Primary(int depth) {
    SkipBlanks();
    if (Take("(")) {
      // The depth grows by one per open bracket, which bounds the recursion and the stack it uses.
      if (depth + 1 > kSKQueryMaxDepth) {
        Fail("brackets are nested deeper than 64");
        return nullptr;
      }
      std::unique_ptr<SKQueryNode> inner = Expression(depth + 1);
      if (!inner) return nullptr;
      if (!Take(")")) {
        Fail("a closing bracket is missing at " + Where());
        return nullptr;
      }
      return inner;
    }
    return Comparison();
  }

  static bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
  }

  // Returns an empty string and leaves the position alone when no letter or underscore comes
  // first; the callers report that as an error. Digits, dots and hyphens count from the second
  // character on, so a-b is one name.
  std::string Name() {
    const size_t start = m_pos;
    if (m_pos < m_text.size() && (std::isalpha(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
      while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }

  std::unique_ptr<SKQueryNode> Comparison() {
    auto node = std::make_unique<SKQueryNode>();
    SkipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == '*') {
      node->attribute = "*";
      ++m_pos;
    } else {
      node->attribute = Name();
    }
    if (node->attribute.empty()) {
      Fail("an attribute name is expected at " + Where());
      return nullptr;
    }
    // Longer operators are tried before their prefixes. If "<" came before "<=", the "=" would be
    // left over and read as the start of the value.
    if (Take("==") || Take("=")) node->op = SKQueryOp::kEqual;
    else if (Take("!=")) node->op = SKQueryOp::kNotEqual;
    else if (Take("<=")) node->op = SKQueryOp::kLessEqual;
    else if (Take("<")) node->op = SKQueryOp::kLess;
    else if (Take(">=")) node->op = SKQueryOp::kGreaterEqual;
    else if (Take(">")) node->op = SKQueryOp::kGreater;
    else {
      Fail("a comparison is expected at " + Where());
      return nullptr;
    }
    if (!Value(node->value)) return nullptr;
    if (node->attribute == "*" && node->value.kind != SKQueryValue::Kind::kString) {
      Fail("any-attribute comparisons need a quoted value");
      return nullptr;
    }
    return node;
  }

  // The first character alone picks the kind of value. A word without quotes becomes an
  // identifier, which the evaluator compares exactly, with no folding or wildcards.
  bool Value(SKQueryValue& value) {
    SkipBlanks();
    if (m_pos >= m_text.size()) {
      Fail("a value is expected at the end");
      return false;
    }
    const char c = m_text[m_pos];
    if (c == '\'' || c == '"') return Quoted(value, c);
    if (c == '$') return Time(value);
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') return Number(value);
    value.kind = SKQueryValue::Kind::kIdentifier;
    value.text = Name();
    if (value.text.empty()) {
      Fail("a value is expected at " + Where());
      return false;
    }
    return true;
  }

  bool Quoted(SKQueryValue& value, char quote) {
    value.kind = SKQueryValue::Kind::kString;
    ++m_pos;
    for (;;) {
      if (m_pos >= m_text.size()) {
        Fail("a quoted value is not closed");
        return false;
      }
      char c = m_text[m_pos++];
      if (c == quote) break;
      if (c == '\\') {
        if (m_pos >= m_text.size()) {
          Fail("a quoted value is not closed");
          return false;
        }
        // Other escaped characters lose their backslash: 'a\*b\'c' is stored as a\*b'c.
        c = m_text[m_pos++];
        // Stars and backslashes keep their escape: the pattern matcher reads it.
        if (c == '*' || c == '\\') value.text += '\\';
      }
      value.text += c;
    }
    // Modifiers must touch the closing quote and may be combined, as in 'sea'cd. After a blank,
    // the letter would be left over as unexpected text.
    while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos]))) {
      switch (m_text[m_pos]) {
        case 'c': value.foldCase = true; break;
        case 'd': value.foldDiacritics = true; break;
        case 'w': value.wordStarts = true; break;
        default: Fail("unknown modifier at " + Where()); return false;
      }
      ++m_pos;
    }
    return true;
  }

  bool Number(SKQueryValue& value) {
    const char* start = m_text.c_str() + m_pos;
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    // A letter or underscore right after the digits refuses values such as 5mm, instead of reading
    // 5 and stumbling over the rest.
    if (end == start || std::isalpha(static_cast<unsigned char>(*end)) || *end == '_') {
      Fail("a number is malformed at " + Where());
      return false;
    }
    // strtod would accept hexadecimal and infinities; the language has decimals only.
    for (const char* p = start; p < end; ++p)
      if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-' && *p != '+' && *p != 'e' &&
          *p != 'E') {
        Fail("a number is malformed at " + Where());
        return false;
      }
    value.kind = SKQueryValue::Kind::kNumber;
    value.number = number;
    // The spelling is kept beside the number so that SKQueryDescribe shows 1.50 as it was typed.
    value.text.assign(start, static_cast<size_t>(end - start));
    m_pos += static_cast<size_t>(end - start);
    return true;
  }

  bool Time(SKQueryValue& value) {
    value.kind = SKQueryValue::Kind::kDay;
    if (Take("$time.yesterday")) {
      value.dayOffset = -1;
      return true;
    }
    if (!Take("$time.today")) {
      Fail("an unknown $ value at " + Where());
      return false;
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '(') {
      ++m_pos;
      SkipBlanks();
      const size_t start = m_pos;
      if (m_pos < m_text.size() && (m_text[m_pos] == '-' || m_text[m_pos] == '+')) ++m_pos;
      const size_t digits = m_pos;
      // At most seven digits are read, which keeps the atoi below within int. An eighth digit then
      // fails as a missing closing bracket.
      while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) && m_pos - digits < 7)
        ++m_pos;
      if (m_pos == digits) {
        Fail("a day count is expected at " + Where());
        return false;
      }
      value.dayOffset = std::atoi(m_text.substr(start, m_pos - start).c_str());
      if (!Take(")")) {
        Fail("a closing bracket is missing at " + Where());
        return false;
      }
    }
    return true;
  }

  const std::string& m_text;
  size_t m_pos = 0;
  std::string m_error;
};

const char* OpText(SKQueryOp op) {
  switch (op) {
    case SKQueryOp::kEqual: return "==";
    case SKQueryOp::kNotEqual: return "!=";
    case SKQueryOp::kLess: return "<";
    case SKQueryOp::kLessEqual: return "<=";
    case SKQueryOp::kGreater: return ">";
    case SKQueryOp::kGreaterEqual: return ">=";
  }
  return "?";
}

}  // namespace

std::unique_ptr<SKQueryNode> SKParseQuery(const std::string& text, std::string* error) {
  return Parser(text).Run(error);
}

// Makes text fit between quotes in a query, without adding the quotes. A backslash is doubled,
// which the parser keeps as an escape and the matcher reads as one literal backslash. Stars are
// left alone and still act as wildcards.
std::string SKQueryEscapeValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\'' || c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Brackets go around each joined node, so the grouping shows: a == 1 || b == 2 && c == 3 gives (a
// == 1 || (b == 2 && c == 3)).
std::string SKQueryDescribe(const SKQueryNode& node) {
  if (node.kind != SKQueryNode::Kind::kCompare) {
    std::string out = "(";
    for (size_t i = 0; i < node.children.size(); ++i) {
      if (i) out += node.kind == SKQueryNode::Kind::kAnd ? " && " : " || ";
      out += SKQueryDescribe(*node.children[i]);
    }
    return out + ")";
  }
  std::string out = node.attribute + " " + OpText(node.op) + " ";
  const SKQueryValue& v = node.value;
  switch (v.kind) {
    case SKQueryValue::Kind::kString:
      out += "'" + v.text + "'";
      if (v.foldCase) out += 'c';
      if (v.foldDiacritics) out += 'd';
      if (v.wordStarts) out += 'w';
      break;
    case SKQueryValue::Kind::kNumber: out += v.text; break;
    case SKQueryValue::Kind::kIdentifier: out += v.text; break;
    // $time.yesterday and $time.today(-1) hold the same offset, so both read today(-1).
    case SKQueryValue::Kind::kDay: out += "today(" + std::to_string(v.dayOffset) + ")"; break;
  }
  return out;
}
