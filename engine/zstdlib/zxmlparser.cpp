/*
 * Wraps an expat parser so that its C callbacks arrive as method calls on the object stored as
 * expat's user data. Nested parsers share one expat handle: a child makes itself the user data,
 * receives the events of one sub-tree, and is deleted when the end tag of an enclosing element
 * arrives, which hands the events back to its parent. The root owns the handle and outlives its
 * children.
 */
#include "engine/zstdlib/zxmlparser.h"

#include <cstring>

#include "engine/zstdlib/zmalloc.h"

namespace {

// expat's memory goes through the engine's aligned blocks.
const XML_Memory_Handling_Suite AlignedSuite = {AlignedAlloc, AlignedRealloc, AlignedFree};

// Nested parsers store their own pointer as user data and it is read here as the base type, so the
// base must sit at the start of the object.
ZXmlParser* Target(void* user) { return static_cast<ZXmlParser*>(user); }

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  Target(user)->StartElement(name, attributes);
}

void XMLCALL OnEnd(void* user, const XML_Char* name) { Target(user)->EndElement(name); }

// The text is not terminated, and expat may deliver one run of text in several calls.
void XMLCALL OnCharacterData(void* user, const XML_Char* text, int length) {
  Target(user)->CharacterData(text, length);
}

void XMLCALL OnProcessingInstruction(void* user, const XML_Char* target, const XML_Char* data) {
  Target(user)->ProcessingInstruction(target, data);
}

void XMLCALL OnDefault(void* user, const XML_Char* text, int length) { Target(user)->Default(text, length); }

void XMLCALL OnUnparsedEntityDecl(void* user, const XML_Char* entityName, const XML_Char* base,
                                  const XML_Char* systemId, const XML_Char* publicId,
                                  const XML_Char* notationName) {
  Target(user)->UnparsedEntityDecl(entityName, base, systemId, publicId, notationName);
}

void XMLCALL OnNotationDecl(void* user, const XML_Char* notationName, const XML_Char* base,
                            const XML_Char* systemId, const XML_Char* publicId) {
  Target(user)->NotationDecl(notationName, base, systemId, publicId);
}

// A result of 0 makes expat stop with a "not standalone" error.
int XMLCALL OnNotStandalone(void* user) { return Target(user)->NotStandalone(); }

void XMLCALL OnStartNamespaceDecl(void* user, const XML_Char* prefix, const XML_Char* uri) {
  Target(user)->StartNamespaceDecl(prefix, uri);
}

void XMLCALL OnEndNamespaceDecl(void* user, const XML_Char* prefix) {
  Target(user)->EndNamespaceDecl(prefix);
}

}  // namespace

ZXmlParser::ZXmlParser(bool create) {
  if (create) CreateParser();
}

ZXmlParser::~ZXmlParser() {
  if (m_parser) XML_ParserFree(m_parser);
}

// May be called again to start a new document: the old handle is freed, and since a new one knows
// no handlers, all of them are registered again.
bool ZXmlParser::CreateParser() {
  if (m_parser) XML_ParserFree(m_parser);
  // The null encoding leaves the choice to the document; the null separator keeps namespace
  // processing off, so names arrive with their prefixes as written.
  m_parser = XML_ParserCreate_MM(nullptr, &AlignedSuite, nullptr);
  if (!m_parser) return false;
  XML_SetUserData(m_parser, this);
  XML_SetElementHandler(m_parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(m_parser, OnCharacterData);
  XML_SetProcessingInstructionHandler(m_parser, OnProcessingInstruction);
  // This call also stops expat from expanding internal entities; references to them go to Default
  // instead.
  XML_SetDefaultHandler(m_parser, OnDefault);
  XML_SetUnparsedEntityDeclHandler(m_parser, OnUnparsedEntityDecl);
  XML_SetNotationDeclHandler(m_parser, OnNotationDecl);
  XML_SetNotStandaloneHandler(m_parser, OnNotStandalone);
  XML_SetNamespaceDeclHandler(m_parser, OnStartNamespaceDecl, OnEndNamespaceDecl);
  return true;
}

// A document may come in pieces, with isFinal set on the last. Without a handle the answer is 0,
// the same as expat's error status, and GetErrorCode then reports lack of memory.
int ZXmlParser::Parse(const char* data, int length, bool isFinal) {
  if (!m_parser) return 0;
  return XML_Parse(m_parser, data, length, isFinal ? 1 : 0);
}

XML_Error ZXmlParser::GetErrorCode() const {
  return m_parser ? XML_GetErrorCode(m_parser) : XML_ERROR_NO_MEMORY;
}

int ZXmlParser::GetLineNumber() const { return m_parser ? int(XML_GetCurrentLineNumber(m_parser)) : 0; }

int ZXmlParser::GetColumnNumber() const {
  // Expat counts columns from 0 but lines from 1, so only the column is shifted; 0 is left to mean
  // no parser.
  return m_parser ? int(XML_GetCurrentColumnNumber(m_parser)) + 1 : 0;
}

const char* ZXmlParser::GetErrorText() const {
  const XML_LChar* text = XML_ErrorString(GetErrorCode());
  return text ? text : "unknown error";
}

ZXmlNestedParser::ZXmlNestedParser() : ZXmlParser(true) {
  // Replaces just the element handlers set by CreateParser with the depth-counting ones of this
  // class; the other callbacks stay.
  if (m_parser) XML_SetElementHandler(m_parser, OnStart, OnEnd);
}

// Takes over the events at once. The child must be created with new, because ReturnToParent
// deletes it.
ZXmlNestedParser::ZXmlNestedParser(ZXmlNestedParser* parent) : ZXmlParser(false), m_parent(parent) {
  m_parser = parent->m_parser;
  if (m_parser) XML_SetUserData(m_parser, this);
}

ZXmlNestedParser::~ZXmlNestedParser() {
  // A child released by ReturnToParent has neither pointer and stops here. For the root, the base
  // destructor frees the handle after this body, so the children must let go of it first.
  if (m_parent || !m_parser) return;
  // Children still holding the callbacks (the document ended inside their sub-tree) go first.
  auto* current = static_cast<ZXmlNestedParser*>(XML_GetUserData(m_parser));
  while (current && current != this && current->m_parent) current = current->ReturnToParent();
}

// Deletes this object, so the caller may continue only with the returned parent.
ZXmlNestedParser* ZXmlNestedParser::ReturnToParent() {
  ZXmlNestedParser* parent = m_parent;
  if (m_parser) XML_SetUserData(m_parser, parent);
  // The handle is the parent's: forget it so deleting the child does not free it.
  m_parser = nullptr;
  m_parent = nullptr;
  delete this;
  return parent;
}

void XMLCALL ZXmlNestedParser::OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* current = static_cast<ZXmlNestedParser*>(user);
  // Counted before the call, so a child created inside StartElement leaves that element on the
  // parent's count, and its end tag goes to the parent.
  ++current->m_depth;
  current->StartElement(name, attributes);
}

void XMLCALL ZXmlNestedParser::OnEnd(void* user, const XML_Char* name) {
  auto* current = static_cast<ZXmlNestedParser*>(user);
  // A child whose count is back at 0 has seen its whole sub-tree: the tag closes an ancestor's.
  while (current->m_depth == 0 && current->m_parent) current = current->ReturnToParent();
  // EndElement must not release current, whose count is still lowered afterwards.
  current->EndElement(name);
  --current->m_depth;
}

const char* XmlFindAttribute(const char** attributes, const char* name) {
  if (!attributes || !name) return nullptr;
  // Expat's list alternates names and values and ends with a null name. The value returned is a
  // pointer from that list, not a copy.
  for (const char** pair = attributes; pair[0]; pair += 2) {
    if (strcmp(pair[0], name) == 0) return pair[1];
  }
  return nullptr;
}

// Needs terminated text, since the terminator is what stops the count; null gives 0.
int XmlSkipWhitespace(const char* text) {
  int n = 0;
  while (text && (text[n] == ' ' || text[n] == '\t' || text[n] == '\r' || text[n] == '\n')) ++n;
  return n;
}

// Accepts a lone line break or a run of blanks, but no mixture: two blanks are empty, while a line
// feed followed by two blanks, or a tab, is not.
bool XmlIsEmptyCharData(const char* text, int length) {
  if (length <= 0) return true;
  if (length == 1 && (text[0] == '\r' || text[0] == '\n')) return true;
  if (length == 2 && text[0] == '\r' && text[1] == '\n') return true;
  for (int i = 0; i < length; ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}
