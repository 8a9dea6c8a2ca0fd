#include "LWInterfaces/zprojectif.h"

ZProjectIf* ProjectInterfacePtr = nullptr;

ZProjectIf::ZProjectIf() {}

ZProjectIf::~ZProjectIf() {}

void ZProjectIf::Start() {}

void ZProjectIf::Stop() {}
