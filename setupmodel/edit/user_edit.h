// Editing operations on users and their second users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CGeneralUser;
class CSecondUser;
class CSecondUserList;

namespace TUserEdit {
// The MD5 digest of the password's bytes as 32 lower-case hexadecimal
// characters, the stored form of every password.
std::string PasswordDigest(std::string_view password);
// Stores the password's digest and a new check value.
void SetPassword(CGeneralUser& user, std::string_view password);
// The right profile id and the reference to the profile of that id in the
// user's setup (none for 0 or an unknown id).
void SetRightProfile(CGeneralUser& user, int32_t profileId);
// Appends an entry bound to the user.
void AddSecondUser(CSecondUserList& list, CGeneralUser& user);
// Takes the entry out of the list and releases the list's reference.
void RemoveSecondUserEntry(CSecondUserList& list, CSecondUser* entry);
// Removes every entry bound to the user or naming its id; answers how many.
int RemoveSecondUser(CSecondUserList& list, const CGeneralUser& user);
// The entry lets go of its user.
void DropSecondUser(CSecondUser& entry);
}  // namespace TUserEdit
