// The XML parser as a class: each expat callback reaches one virtual handler, so a reader derives
// from ZXmlParser and overrides only what it needs. ZXmlNestedParser can hand a sub-tree to a child
// object and returns to its parent by itself when the sub-tree's element closes.
#pragma once

#include <expat.h>

#include "engine/zstdlib/ztypes.h"

class ZXmlParser {
 public:
  // With create set, the expat parser is made at once.
  explicit ZXmlParser(bool create = true);
  ZXmlParser(const ZXmlParser&) = delete;
  ZXmlParser& operator=(const ZXmlParser&) = delete;
  virtual ~ZXmlParser();

  // attributes: name/value pairs ended by a null name.
  virtual void StartElement(const char* name, const char** attributes) { (void)name, (void)attributes; }
  virtual void EndElement(const char* name) { (void)name; }
  // text is not terminated.
  virtual void CharacterData(const char* text, int length) { (void)text, (void)length; }
  virtual void ProcessingInstruction(const char* target, const char* data) { (void)target, (void)data; }
  virtual void Default(const char* text, int length) { (void)text, (void)length; }
  // 0 refuses a document that is not standalone.
  virtual int NotStandalone() { return 0; }
  virtual void UnparsedEntityDecl(const char* entityName, const char* base, const char* systemId,
                                  const char* publicId, const char* notationName) {
    (void)entityName, (void)base, (void)systemId, (void)publicId, (void)notationName;
  }
  virtual void NotationDecl(const char* notationName, const char* base, const char* systemId,
                            const char* publicId) {
    (void)notationName, (void)base, (void)systemId, (void)publicId;
  }
  virtual void StartNamespaceDecl(const char* prefix, const char* uri) { (void)prefix, (void)uri; }
  virtual void EndNamespaceDecl(const char* prefix) { (void)prefix; }

  // Makes a new expat parser (an old one is freed) whose callbacks reach this object. False when
  // expat has no memory.
  bool CreateParser();
  // 0 on error (or without a parser).
  int Parse(const char* data, int length, bool isFinal);
  XML_Error GetErrorCode() const;
  // The error in words ("mismatched tag"), as expat says it.
  const char* GetErrorText() const;
  // Where the parser stands, both counted from 1 (the column in bytes).
  int GetLineNumber() const;
  int GetColumnNumber() const;
  XML_Parser GetHandle() const { return m_parser; }

 protected:
  XML_Parser m_parser = nullptr;
};

// Hands the parsing of a sub-tree to a child: a StartElement handler that creates
// ZXmlNestedParser(this) gives the child every callback up to the end of that element, whose end
// tag reaches this object again.
class ZXmlNestedParser : public ZXmlParser {
 public:
  // The top-level object: owns the expat parser.
  ZXmlNestedParser();
  // A child: shares the parent's parser and takes its callbacks from now on.
  explicit ZXmlNestedParser(ZXmlNestedParser* parent);
  // The top-level object also deletes the children still active (a document that broke off).
  ~ZXmlNestedParser() override;

  // Gives the callbacks back to the parent, deletes this child and returns the parent.
  ZXmlNestedParser* ReturnToParent();

  ZXmlNestedParser* GetParent() const { return m_parent; }
  s32 GetDepth() const { return m_depth; }

 private:
  static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* user, const XML_Char* name);

  s32 m_depth = 0;  // elements open since this object took over the callbacks
  ZXmlNestedParser* m_parent = nullptr;
};

// The value of the first attribute named exactly so (case matters); null when none.
const char* XmlFindAttribute(const char** attributes, const char* name);
// The number of leading blanks, tabs, carriage returns and line feeds.
int XmlSkipWhitespace(const char* text);
// True for no text, a lone line end (CR, LF or CR LF) and a run of blanks.
bool XmlIsEmptyCharData(const char* text, int length);
