// The installer's accounts on a file server: the product's group KELVAN, the system users KRSDSYS,
// KELVAN and the per-server user, the console user, the properties every created user gets, the
// per-server names built from the network number, the trustee rights of the product's users and a
// user's mail directory.
//
// Every call goes to the network client library on the connection last chosen with
// KrUseConnection (CreateSystemUsers chooses it itself); the network checks each one against the
// rights of the connection's login. Messages go to the install log through the shared message
// buffer; passwords are never logged.
//
// Invariants: a user left half-made is removed again, but only what this run added to it goes: an
// account that existed before is never removed, and it is made supervisor-equivalent only after
// the administrator agreed in a Yes/No box.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win/windows.h"

namespace installer {

class TInstallStatusDialog;

inline constexpr std::uint16_t OT_USER = 1;
inline constexpr std::uint16_t OT_GROUP = 2;
inline constexpr std::uint16_t OT_FILE_SERVER = 4;
inline constexpr std::uint16_t OT_JOB_QUEUE = 10;

inline constexpr std::size_t PROPERTY_VALUE_SIZE = 128;
using PropertyValue = std::uint8_t[PROPERTY_VALUE_SIZE];

inline constexpr const char* PRODUCT_GROUP = "KELVAN";
inline constexpr const char* SYSTEM_USER = "KRSDSYS";
inline constexpr const char* PRODUCT_USER = "KELVAN";
inline constexpr const char* SERVER_USER_SUFFIX = "_KV";
inline constexpr const char* STAGING_MANAGER_QUEUE_SUFFIX = "_SMQ";
inline constexpr const char* STAGING_FEEDBACK_QUEUE_SUFFIX = "_SFQ";

// Server types of CreateSystemUsers.
inline constexpr int SERVER_TYPE_DISTRIBUTION = 1;
inline constexpr int SERVER_TYPE_STAGING = 2;

// BuildServerQueueName's result when the server's network number cannot be read.
inline constexpr int QUEUE_NAME_NO_NETWORK_NUMBER = 5;
// CreateObjectDbUser's result when an existing account would have been made supervisor-equivalent
// and the administrator said No; the account is left as it was.
inline constexpr int USER_NOT_ELEVATED = 0x4001;
// CreateObjectDbUser's result for a name reserved to the network or the product.
inline constexpr int USER_NAME_RESERVED = 0x4002;

// The two password settings: form 0 for KRSDSYS and the per-server user, form 1 for KELVAN.
enum SystemUserPasswordForm : int {
  PASSWORD_FORM_SYSTEM = 0,
  PASSWORD_FORM_PRODUCT = 1,
};
inline constexpr std::size_t PASSWORD_ROOM = 128;  // a password's bytes and its NUL
// The settings that override the built-in passwords: the password's bytes as hexadecimal digits
// (two per byte, no zero byte, at most 127 bytes). Unset or malformed, the built-in value is used.
inline constexpr const char* SYSTEM_PASSWORD_SETTING = "KV_INSTALL_SYSTEM_PASSWORD";
inline constexpr const char* PRODUCT_PASSWORD_SETTING = "KV_INSTALL_PRODUCT_PASSWORD";

// Formats into the run state's message buffer and appends it to the install log.
__attribute__((format(printf, 1, 2))) void LogInstallMessage(const char* format, ...);

// Creates KRSDSYS, KELVAN and the per-server user on the distribution server (type 1) or on the
// staging server being installed (type 2). INSTALL_CANCELLED when cancelled at a status update,
// else the run's error flag.
int CreateSystemUsers(HWND hwnd, int serverType, TInstallStatusDialog* status);

// Creates one user with all its properties on `fileServer`'s current connection. 0, or the failing
// call's result after what this run made of the user is removed again.
int CreateObjectDbUser(std::string_view userName, std::string_view password, std::string_view fileServer,
                       bool consoleUser);

// The group and its GROUP_MEMBERS property; an existing group or property is no failure.
int CreateProductGroup(std::string_view groupName);

// Fills the LOGIN_CONTROL value into `buffer` and, with `write`, defines and writes the property.
// The write's result, 0 when not written, -1 when USER_DEFAULTS cannot be read.
int WriteLoginControl(std::string_view userName, PropertyValue& buffer, bool write, bool consoleUser);
// Fills the ACCOUNT_BALANCE value into `buffer`, defines and writes the property.
void WriteAccountBalance(std::string_view userName, std::uint16_t objectType, PropertyValue& buffer);
// SUPERVISOR's USER_DEFAULTS, created with the defaults when missing: 0 or -1.
int ReadUserDefaults(PropertyValue& buffer);
// Fills the default USER_DEFAULTS value and creates SUPERVISOR's property with it.
void BuildDefaultUserDefaults(PropertyValue& buffer);

// 1 when the file server object has an ACCOUNT_SERVERS property, else 0.
int HasAccountServers(std::string_view fileServer);

// The password of a form, NUL-terminated, from its setting or the built-in value.
void GetSystemUserPassword(std::span<char, PASSWORD_ROOM> buffer, SystemUserPasswordForm form);

// "%08lx%s" of the server's network number and the suffix, upper-cased: 0, or
// QUEUE_NAME_NO_NETWORK_NUMBER with `out` empty.
int BuildServerQueueName(std::string_view suffix, std::span<char> out, std::string_view serverName);
// The first four bytes of the server's NET_ADDRESS as a big-endian number: 0, or -1.
int GetNetworkNumber(std::string_view serverName, std::uint32_t& out);

// True for the names an account made by the installer may not take: the network's own users and
// groups, the product's system users and any per-server user or queue name.
bool IsReservedUserName(std::string_view name);

// The object's rights on KELVAN, KELVAN\SHARED and KELVAN\CODE\KVCOMCFG.KVC of the distribution
// server's, or of the staging server's, install volume; the result of the last grant.
int SetDistServerTrustees(std::uint32_t objectId);
int SetStagingTrustees(std::uint32_t objectId);

// Makes MAIL\<id in hex> on the SYS drive of the distribution server (serverFlag 0) or of the
// staging server (any other value) and grants the object its rights there; the grant's result.
int CreateMailDirectory(std::uint32_t objectId, int serverFlag);
int SetMailTrustee(char sysDrive, std::uint32_t objectId);

}  // namespace installer
