#include "asm/AsmStruct.h"

#include <algorithm>
#include <cctype>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"

AsmStruct g_MasterAsmStruct;

namespace {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

AsmStruct::~AsmStruct() {
  if (!mIsView) {
    for (AsmNode* node : mNodes) delete node;
  }
}

void AsmStruct::AddConnector(AsmConnector* connector) {
  if (connector != nullptr) mConnectors.push_back(connector);
}

bool AsmStruct::HasRootNode() { return GetRootNode() != nullptr; }

std::vector<AsmNode*>& AsmStruct::GetRootNodes(std::vector<AsmNode*>& roots) const {
  roots.clear();
  for (AsmNode* node : mNodes) {
    if (node->GetNumFathers() == 0) roots.push_back(node);
  }
  return roots;
}

int AsmStruct::GetNumRootNodes() const {
  std::vector<AsmNode*> roots;
  return static_cast<int>(GetRootNodes(roots).size());
}

AsmNode* AsmStruct::GetRootNode() {
  std::vector<AsmNode*> roots;
  GetRootNodes(roots);
  return roots.empty() ? nullptr : roots.front();
}

AsmNode* AsmStruct::GetRootNode(int index) {
  std::vector<AsmNode*> roots;
  GetRootNodes(roots);
  if (index < 0 || index >= static_cast<int>(roots.size())) return nullptr;
  return roots[index];
}

AsmNode* AsmStruct::FindNodeByExtName(const std::string& name, int useNewName, int exact) const {
  const std::string prefix = "orv_artificial_new_";
  const bool hasPrefix = name.rfind(prefix, 0) == 0;
  for (AsmNode* node : mNodes) {
    const std::string candidate = useNewName ? node->GetExternalNameNew() : node->GetExternalName();
    if (exact ? candidate == name : EqualsIgnoreCase(candidate, name)) return node;
    if (useNewName && hasPrefix && prefix + candidate == name) return node;
  }
  return nullptr;
}

AsmNode* AsmStruct::FindNodeById(const std::string& id) const {
  for (AsmNode* node : mNodes) {
    if (node->GetId() == id) return node;
  }
  return nullptr;
}

void AsmStruct::Reset() {
  if (!mIsView) {
    for (AsmNode* node : mNodes) delete node;
  }
  mNodes.clear();
  mConnectors.clear();
  mCyclePath.clear();
  mCycleFound = false;
  mTag = 0;
  mIsView = false;
  mName.clear();
  mHasLUNodes = 0;
  mNXDrawingNodesStatus = -1;
}
