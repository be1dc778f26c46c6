/*
 * Checks JSON values against a schema made of named types and commands, and lists the type names
 * the schema uses without defining them. A shape is either an object of members, whose keys may
 * end in '?' to mark them optional, or a type string; type strings are split into tokens by a
 * regex and parsed by recursive descent into TypeNode trees. Checker walks a shape and a value
 * together and records each mismatch as a path-prefixed message rather than stopping at the first,
 * following named references through the schema as it goes. The schema file is read once, on first
 * use, from a path fixed at build time.
 */
#include "wire/wire_schema.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>

namespace tavro::host {
namespace {

using nlohmann::json;

// One parsed type expression.
struct TypeNode {
  enum class Kind { Primitive, Literal, Array, Record, Union, Ref } kind;
  std::string name;             // Primitive, Ref
  json literal;                 // Literal
  std::vector<TypeNode> parts;  // Array and Record: the item; Union: the members
};

class TypeParser {
 public:
  explicit TypeParser(const std::string& text) : text_(text) {
    // Alternatives in order: a quoted literal, the two-character "[]", an identifier, one
    // punctuation mark, then any other non-space character, so stray characters reach the parser
    // and fail there rather than being dropped; whitespace never becomes a token.
    static const std::regex token(R"('[^']*'|\[\]|[A-Za-z_][A-Za-z0-9_]*|[|<>,()]|\S)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
      tokens_.push_back(it->str());
    }
  }

  TypeNode parse() {
    TypeNode node = unionOf();
    // Tokens left after a complete type are an error, e.g. "string )".
    if (at_ != tokens_.size()) fail("unexpected " + tokens_[at_]);
    return node;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("type \"" + text_ + "\": " + why);
  }
  const std::string* peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }
  void take(const std::string& token) {
    if (!peek() || *peek() != token) fail("expected " + token);
    ++at_;
  }

  // Union binds loosest, then the postfix [], then atoms: "a | b[]" is a or a list of b, while "(a
  // | b)[]" is a list of either. One member alone returns that member rather than a one-member
  // union.
  TypeNode unionOf() {
    TypeNode first = postfix();
    if (!peek() || *peek() != "|") return first;
    TypeNode node{TypeNode::Kind::Union, {}, {}, {std::move(first)}};
    while (peek() && *peek() == "|") {
      ++at_;
      node.parts.push_back(postfix());
    }
    return node;
  }

  TypeNode postfix() {
    TypeNode node = atom();
    // Each further [] wraps again, so "number[][]" is a list of lists of numbers.
    while (peek() && *peek() == "[]") {
      ++at_;
      node = TypeNode{TypeNode::Kind::Array, {}, {}, {std::move(node)}};
    }
    return node;
  }

  TypeNode atom() {
    if (!peek()) fail("ends early");
    const std::string token = tokens_[at_++];
    if (token == "(") {
      TypeNode inner = unionOf();
      take(")");
      return inner;
    }
    // Strips the quotes, so 'x' becomes the JSON string "x", compared for equality when checking.
    if (token.front() == '\'') return {TypeNode::Kind::Literal, {}, token.substr(1, token.size() - 2), {}};
    // true and false become boolean literals, tested before the primitives; boolean itself is the
    // primitive.
    if (token == "true" || token == "false") return {TypeNode::Kind::Literal, {}, token == "true", {}};
    // The key type is required to be the word string; any other key type fails to parse.
    if (token == "Record") {
      take("<");
      take("string");
      take(",");
      TypeNode item = unionOf();
      take(">");
      return {TypeNode::Kind::Record, {}, {}, {std::move(item)}};
    }
    static const std::set<std::string> primitives = {"string", "number", "integer", "boolean", "null", "decimal"};
    if (primitives.count(token)) return {TypeNode::Kind::Primitive, token, {}, {}};
    // Any other identifier refers to a named schema type, looked up only when a value is checked;
    // a token such as a digit fails.
    if (std::isalpha(static_cast<unsigned char>(token.front())) || token.front() == '_') {
      return {TypeNode::Kind::Ref, token, {}, {}};
    }
    fail("unexpected " + token);
  }

  std::string text_;
  std::vector<std::string> tokens_;
  size_t at_ = 0;
};

// A shape given as an array uses its first element as the shape.
const json& shapeOf(const json& shape) { return shape.is_array() ? shape.at(0) : shape; }

bool fitsPrimitive(const std::string& name, const json& value) {
  if (name == "string") return value.is_string();
  if (name == "number") return value.is_number();
  if (name == "integer") return value.is_number_integer();
  if (name == "boolean") return value.is_boolean();
  if (name == "null") return value.is_null();
  // Reached only for "decimal": a string of an optional minus and digits, so "-12" fits while
  // "1.5" and the number 12 do not.
  static const std::regex digits("-?[0-9]+");
  return value.is_string() && std::regex_match(value.get_ref<const std::string&>(), digits);
}

}  // namespace

const std::filesystem::path& WireSchema::file() {
  static const std::filesystem::path path = TAVRO_WIRE_SCHEMA_FILE;
  return path;
}

const WireSchema& WireSchema::get() {
  // A function-local static is built once on first call; if reading or parsing throws, the next
  // call tries again.
  static const WireSchema schema = [] {
    std::ifstream in(file());
    if (!in) throw std::runtime_error("cannot read " + file().string());
    return WireSchema(json::parse(in));
  }();
  return schema;
}

namespace {

struct Checker {
  const WireSchema& schema;
  std::vector<std::string>& problems;

  void shape(const json& given, const json& value, const std::string& path) {
    const json& s = shapeOf(given);
    if (s.is_object()) return object(s, value, path);
    node(TypeParser(s.get<std::string>()).parse(), value, path);
  }

  void object(const json& members, const json& value, const std::string& path) {
    if (!value.is_object()) return problems.push_back(path + ": expected an object, got " + value.dump());
    std::set<std::string> known;
    for (const auto& [key, member] : members.items()) {
      // Keys named "$doc" hold documentation and are skipped here and when references are
      // collected.
      if (key == "$doc") continue;
      const bool optional = key.back() == '?';
      const std::string name = optional ? key.substr(0, key.size() - 1) : key;
      known.insert(name);
      auto it = value.find(name);
      if (it == value.end()) {
        if (!optional) problems.push_back(path + "." + name + ": missing");
        continue;
      }
      shape(member, *it, path + "." + name);
    }
    // Any value key not named in the shape, optional ones included, is reported.
    for (const auto& [name, ignored] : value.items()) {
      if (!known.count(name)) problems.push_back(path + "." + name + ": not in the schema");
    }
  }

  void node(const TypeNode& type, const json& value, const std::string& path) {
    switch (type.kind) {
      case TypeNode::Kind::Primitive:
        if (!fitsPrimitive(type.name, value)) problems.push_back(path + ": expected " + type.name + ", got " + value.dump());
        return;
      case TypeNode::Kind::Literal:
        if (value != type.literal) problems.push_back(path + ": expected " + type.literal.dump() + ", got " + value.dump());
        return;
      case TypeNode::Kind::Array:
        if (!value.is_array()) return problems.push_back(path + ": expected a list, got " + value.dump());
        for (size_t i = 0; i < value.size(); ++i) node(type.parts[0], value[i], path + "[" + std::to_string(i) + "]");
        return;
      case TypeNode::Kind::Record:
        if (!value.is_object()) return problems.push_back(path + ": expected an object, got " + value.dump());
        for (const auto& [key, item] : value.items()) node(type.parts[0], item, path + "." + key);
        return;
      // Each member is checked into its own list; the first member with no problems accepts the
      // value, otherwise every member's problems are reported together.
      case TypeNode::Kind::Union: {
        std::vector<std::string> all;
        for (const TypeNode& member : type.parts) {
          std::vector<std::string> tried;
          Checker{schema, tried}.node(member, value, path);
          if (tried.empty()) return;
          all.insert(all.end(), tried.begin(), tried.end());
        }
        problems.insert(problems.end(), all.begin(), all.end());
        return;
      }
      case TypeNode::Kind::Ref:
        // Recurses through the named type's shape, so references may nest to any depth.
        shape(schema.type(type.name), value, path);
        return;
    }
  }
};

// Gathers Ref names from the whole tree, including list items, record items and union members.
void collectRefs(const TypeNode& node, std::set<std::string>& names) {
  if (node.kind == TypeNode::Kind::Ref) names.insert(node.name);
  for (const TypeNode& part : node.parts) collectRefs(part, names);
}

void collectRefs(const json& given, std::set<std::string>& names) {
  const json& s = shapeOf(given);
  if (s.is_object()) {
    for (const auto& [key, member] : s.items()) {
      if (key != "$doc") collectRefs(member, names);
    }
    return;
  }
  collectRefs(TypeParser(s.get<std::string>()).parse(), names);
}

}  // namespace

std::vector<std::string> WireSchema::check(const json& shape, const json& value, const std::string& path) const {
  std::vector<std::string> problems;
  Checker{*this, problems}.shape(shape, value, path);
  return problems;
}

std::vector<std::string> WireSchema::unknownNames() const {
  std::set<std::string> used;
  // References are gathered from every type, the snapshot and each command's args and result.
  for (const auto& [name, type] : schema_.at("types").items()) collectRefs(type, used);
  collectRefs(snapshot(), used);
  for (const auto& [name, command] : commands().items()) {
    collectRefs(command.at("args"), used);
    collectRefs(command.at("result"), used);
  }
  std::vector<std::string> unknown;
  // used is a set, so each unknown name is reported once and in sorted order.
  for (const std::string& name : used) {
    if (!schema_.at("types").contains(name)) unknown.push_back(name);
  }
  return unknown;
}

}  // namespace tavro::host
