#pragma once
// Small named values in a window's tag ("$NAME=LIST;$ID=2"), window slots,
// searches of the open windows by kind and id, disabling and restoring the
// other child windows, closing all child windows, and window settings kept
// in an INI file under the window's kind name.

#include "common/StringUtilities.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

std::string TagKey(const std::string& key);
std::string TagValue(const forms::Form& form, const std::string& key, int n = 1);
std::string TagValueAt(const forms::Form& form, const std::string& key, int& n);
std::string TagRemove(forms::Form& form, const std::string& key, const std::string& value);
void TagSet(forms::Form& form, const std::string& key, const std::string& value, int mode);
std::string TagJoin(const std::string& a, const std::string& b);
std::string TagName(const forms::Form& form);
std::string TagChildKey(const forms::Form& form);
std::int16_t TagId(const forms::Form& form);
void TagClearIds(forms::Form& form);
std::string MakeChildKey(forms::Form& form);
// Part of the family's interface for windows that call it; it has nothing to do.
void UpdateFormTag(forms::Form& form);

// Window slots: the caller puts its window into the slot it was given.
std::vector<forms::Form*>& FormSlots();
int NewFormSlot();
int SetFormId(int slot);
int ReleaseFormSlot(forms::Form& form);
int FindFormByTag(const std::string& name, int id);
int CollectFormIds(const std::string& name, BoundedArray<std::int16_t>& ids);

void AddFormMarker(const forms::Form& form, std::string& markers, bool all);
void DisableChildren(forms::Form& form, const std::string& markers);
void RestoreChildren(forms::Form& form);
bool CloseAllChildren(bool force);

std::int16_t ReadFormIniInt(const forms::Form& form, const std::string& key,
                            std::int16_t defaultValue, const std::string& file);
std::string ReadFormIni(const forms::Form& form, const std::string& key,
                        const std::string& defaultValue, const std::string& file);
void WriteFormIni(const forms::Form& form, const std::string& key, const std::string& value,
                  const std::string& file);
void SaveFormLayout(const forms::Form& form, const std::string& file);
// flags: 1 window state, 2 size, 4 position, 16 font.
void RestoreFormLayout(forms::Form& form, const std::string& file, int flags);

} // namespace kora
