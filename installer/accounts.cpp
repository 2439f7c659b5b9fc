// The installer's accounts on a file server: see accounts.h.
#include "installer/accounts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/server_connection.h"
#include "installer/status_window.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace installer {
namespace {

constexpr std::uint8_t OBJECT_SECURITY = 0x31;
// The kind given to KrDefineProperty has to match how the property is filled later: set properties
// get members through KrAddObjectToSet, while an item property that gets a value receives it as
// one 128-byte segment.
constexpr std::uint8_t SET_PROPERTY = 2;
constexpr std::uint8_t ITEM_PROPERTY = 0;

// The fields of SUPERVISOR's USER_DEFAULTS the installer uses or sets when it makes the property.
struct UserDefaultsValue {
  std::uint8_t byte6 = 0;
  std::uint8_t filled[42] = {};  // bytes 10-51
  std::uint32_t accountBalance = 0;
  std::uint8_t loginControlTail[4] = {};  // bytes 60-63, copied into LOGIN_CONTROL
  std::uint8_t byte64 = 0;
};
// Five fields at fixed offsets of the 128-byte value; bytes outside them, such as 0-5 and 56-59,
// have no place in the struct. BuildDefaultUserDefaults encodes through this layout, and
// WriteLoginControl and WriteAccountBalance decode through it.
inline constexpr codec::Layout<UserDefaultsValue, 5> USER_DEFAULTS_LAYOUT{
    PROPERTY_VALUE_SIZE,
    {{
        KV_U8(UserDefaultsValue, byte6, 6),
        KV_RAW(UserDefaultsValue, filled, 10, 42),
        KV_U32(UserDefaultsValue, accountBalance, 52),
        KV_RAW(UserDefaultsValue, loginControlTail, 60, 4),
        KV_U8(UserDefaultsValue, byte64, 64),
    }}};
KV_CHECK_LAYOUT(USER_DEFAULTS_LAYOUT, PROPERTY_VALUE_SIZE);

// WriteLoginControl sets consoleWord, filled and fromDefaults and nothing else, so byte7, byte10,
// byte11 and byte62 reach the property with the initial values given here.
struct LoginControlValue {
  std::uint8_t byte7 = 0xFF;
  std::uint8_t byte10 = 0xFF;
  std::uint8_t byte11 = 0;
  std::uint16_t consoleWord = 0;
  std::uint8_t filled[42] = {};  // bytes 14-55
  std::uint8_t byte62 = 0;
  // The four bytes change place on the way: 60-63 in USER_DEFAULTS, 64-67 in LOGIN_CONTROL.
  std::uint8_t fromDefaults[4] = {};  // bytes 60-63 of USER_DEFAULTS
};
inline constexpr codec::Layout<LoginControlValue, 7> LOGIN_CONTROL_LAYOUT{
    PROPERTY_VALUE_SIZE,
    {{
        KV_U8(LoginControlValue, byte7, 7),
        KV_U8(LoginControlValue, byte10, 10),
        KV_U8(LoginControlValue, byte11, 11),
        KV_U16(LoginControlValue, consoleWord, 12),
        KV_RAW(LoginControlValue, filled, 14, 42),
        KV_U8(LoginControlValue, byte62, 62),
        KV_RAW(LoginControlValue, fromDefaults, 64, 4),
    }}};
KV_CHECK_LAYOUT(LOGIN_CONTROL_LAYOUT, PROPERTY_VALUE_SIZE);

// WriteAccountBalance fills in the balance alone; word4 and word6 are written with the values
// given here.
struct AccountBalanceValue {
  std::uint32_t balance = 0;
  std::uint16_t word4 = 0x0080;
  std::uint16_t word6 = 0;
};
inline constexpr codec::Layout<AccountBalanceValue, 3> ACCOUNT_BALANCE_LAYOUT{
    PROPERTY_VALUE_SIZE,
    {{
        KV_U32(AccountBalanceValue, balance, 0),
        KV_U16(AccountBalanceValue, word4, 4),
        KV_U16(AccountBalanceValue, word6, 6),
    }}};
KV_CHECK_LAYOUT(ACCOUNT_BALANCE_LAYOUT, PROPERTY_VALUE_SIZE);

// Form 0 as the product always gave it.
constexpr std::uint8_t SYSTEM_PASSWORD_BYTES[] = {0x3E, 0x91, 0xC4, 0x0B, 0x7F, 0xA2, 0x56};
constexpr std::size_t PRODUCT_PASSWORD_LENGTH = 18;

// The lengths are compared first because std::equal with three iterators would otherwise run past
// a shorter b. The casts are needed because toupper is undefined for negative values, which bytes
// above 0x7F are where char is signed.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Text(std::string_view text) { return std::string(text); }

// Form 1: assembled byte by byte so that it never stands in the program as one text.
void AssembleProductPassword(std::span<char, PASSWORD_ROOM> out) {
  // The sequence runs on in value alone: the 0x20 bit goes into the stored character but not back
  // into the next step. Start value, factor and addend fix the result together, so changing one
  // gives a password that differs from the one on accounts made before.
  std::uint8_t value = 0x5B;
  for (std::size_t i = 0; i < PRODUCT_PASSWORD_LENGTH; ++i) {
    value = static_cast<std::uint8_t>(value * 29 + 0x47);
    out[i] = static_cast<char>(value | 0x20);  // never zero
  }
  out[PRODUCT_PASSWORD_LENGTH] = 0;
}

// Letters are upper-cased before the range test, so a and A both give 10. Anything else gives -1,
// which PasswordFromSetting and IsReservedUserName both test for.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The password of a setting: pairs of hexadecimal digits, none of them 00. False when unset or
// malformed, leaving `out` untouched.
bool PasswordFromSetting(const char* setting, std::span<char, PASSWORD_ROOM> out) {
  const char* digits = std::getenv(setting);
  if (digits == nullptr) return false;
  const std::size_t length = std::strlen(digits);
  // Two digits make one byte and one place is kept for the NUL: 254 digits give 127 bytes and
  // pass, 256 digits give 128 and are refused, as is an odd count.
  if (length == 0 || length % 2 != 0 || length / 2 >= PASSWORD_ROOM) return false;
  // Decoding goes into a local array so that a bad pair late in the setting leaves `out` as it
  // was. The array starts as zeros and is copied whole, which also supplies the NUL.
  std::array<char, PASSWORD_ROOM> bytes{};
  for (std::size_t i = 0; i < length / 2; ++i) {
    const int high = HexDigit(digits[2 * i]);
    const int low = HexDigit(digits[2 * i + 1]);
    // A 00 pair would end the NUL-terminated password early. The OR is zero just when both digits
    // are zero, so 0A and A0 pass.
    if (high < 0 || low < 0 || (high | low) == 0) return false;
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

void ClearPassword(std::span<char> password) {
  // Writing through a volatile pointer keeps the compiler from dropping the stores, as it may for
  // a buffer that is not read again.
  volatile char* p = password.data();
  for (std::size_t i = 0; i < password.size(); ++i) p[i] = 0;
}

// The set additions this run made to a user, undone in reverse order when the user fails.
struct TSetAddition {
  std::string object;
  std::uint16_t type;
  // Kept as a pointer while the object and member names are copied, so the text must outlive the
  // undo list; CreateObjectDbUser passes string literals.
  const char* property;
  std::string member;
  std::uint16_t memberType;
};

class TUserUndo {
 public:
  // Set from KrCreateObject's result before the first Add. RollBack takes it as leave to delete
  // the whole account, so it must stay false for an account that was there before.
  bool createdObject = false;

  // Adds the member; an addition that finds it there already is not this run's to undo.
  KrResult Add(std::string_view object, std::uint16_t type, const char* property, std::string_view member,
               std::uint16_t memberType) {
    const KrResult rc = KrAddObjectToSet(object, type, property, member, memberType);
    if (rc == KR_SUCCESS) additions_.push_back({Text(object), type, property, Text(member), memberType});
    return rc;
  }

  void RollBack(std::string_view name) {
    // Removal results are not looked at, so one that fails does not keep the rest from being
    // tried. The additions are taken back even when the account itself is removed next, because
    // some stand on other objects: the name also went into GROUP_MEMBERS of EVERYONE and KELVAN.
    for (auto it = additions_.rbegin(); it != additions_.rend(); ++it)
      KrRemoveObjectFromSet(it->object, it->type, it->property, it->member, it->memberType);
    additions_.clear();
    if (createdObject) {
      KrRemoveObject(name, OT_USER);
      LogInstallMessage("User %s was removed again.", Text(name).c_str());
    } else {
      LogInstallMessage("User %s existed before: only what this install added to it was taken back.",
                        Text(name).c_str());
    }
  }

 private:
  std::vector<TSetAddition> additions_;
};

// Any answer but KR_SUCCESS counts as not equivalent, a failed lookup included, so in doubt
// CreateObjectDbUser asks the administrator instead of elevating an existing account unasked.
bool IsSupervisorEquivalent(std::string_view name) {
  return KrIsMemberOfSet(name, OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER) == KR_SUCCESS;
}

// An account made before this run becomes supervisor-equivalent only when the administrator says so.
bool AgreesToElevate(std::string_view name, std::string_view server) {
  // The question is built in the shared message buffer, so the last log message is gone from it
  // afterwards. No is the default button: pressing Enter leaves the account alone.
  std::snprintf(g_install.message, sizeof g_install.message,
                "User %s already exists on server %s and is not supervisor-equivalent. Make it "
                "supervisor-equivalent?",
                Text(name).c_str(), Text(server).c_str());
  return MessageBox(GetActiveWindow(), g_install.message, "ERROR", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
         IDYES;
}

// The grants of the three install-volume paths on one server.
int SetInstallVolumeTrustees(const TServerState& server, std::uint32_t objectId) {
  static constexpr struct {
    const char* path;
    std::uint32_t mask;
  } GRANTS[] = {
      {":KELVAN", 0x41},
      {":KELVAN\\SHARED", 0xDB},
      {":KELVAN\\CODE\\KVCOMCFG.KVC", 0x43},
  };
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(server.volumeDrive)));
  std::uint16_t connection = 0;
  std::uint8_t handle = 0;
  // Drives are numbered from zero for A, so F gives 5. Without a connection and handle no grant
  // can be tried, so this failure returns at once.
  if (KrResult rc = KrQueryDrive(static_cast<std::uint16_t>(letter - 'A'), connection, handle); rc != KR_SUCCESS) {
    LogInstallMessage("Could not find drive %c: of server %s to grant rights, error = %d", letter, server.name, rc);
    g_install.errorFlag = 1;
    return rc;
  }
  KrResult rc = KR_SUCCESS;
  for (const auto& grant : GRANTS) {
    const std::string path = std::string(server.volumeName) + grant.path;
    // A failed grant is logged and the next path is still tried. rc is overwritten in each round,
    // so a failure on the first path followed by success on the last returns KR_SUCCESS, and the
    // error flag is what records the earlier one.
    rc = KrGrantTrustee(connection, handle, path, objectId, grant.mask);
    if (rc != KR_SUCCESS) {
      LogInstallMessage("Could not grant rights on %s to object %lx, error = %d", path.c_str(),
                        static_cast<unsigned long>(objectId), rc);
      g_install.errorFlag = 1;
    }
  }
  return rc;
}

}  // namespace

// The text stays in g_install.message after it is logged, and CreateSystemUsers shows that buffer
// in its boxes, so no other message may be formatted in between. Arguments must not point into the
// buffer, since vsnprintf writes it while reading them. Text longer than the buffer is cut.
void LogInstallMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(g_install.message, sizeof g_install.message, format, args);
  va_end(args);
  WriteInstallLog(g_install.message);
}

// ---- passwords and names ------------------------------------------------------------------------

void GetSystemUserPassword(std::span<char, PASSWORD_ROOM> buffer, SystemUserPasswordForm form) {
  // Zeroing the whole room supplies the NUL after the built-in system password, which is copied
  // without one, and removes what an earlier, longer password left behind.
  std::fill(buffer.begin(), buffer.end(), 0);
  if (form == PASSWORD_FORM_PRODUCT) {
    if (!PasswordFromSetting(PRODUCT_PASSWORD_SETTING, buffer)) AssembleProductPassword(buffer);
    return;
  }
  if (!PasswordFromSetting(SYSTEM_PASSWORD_SETTING, buffer))
    std::copy(std::begin(SYSTEM_PASSWORD_BYTES), std::end(SYSTEM_PASSWORD_BYTES), buffer.begin());
}

int GetNetworkNumber(std::string_view serverName, std::uint32_t& out) {
  out = 0;
  char name[SERVER_NAME_LIMIT + 1] = {};
  codec::CopyText(name, serverName);
  std::uint8_t number[4] = {};
  if (GetServerNetworkNumber(name, number) != 0) return -1;
  // The bytes are joined most significant first whatever the host's byte order: 00 00 01 2C gives
  // 0x12C. Each cast comes before its shift because a byte of 0x80 or more, promoted to int and
  // shifted by 24, would not fit a signed int.
  out = static_cast<std::uint32_t>(number[0]) << 24 | static_cast<std::uint32_t>(number[1]) << 16 |
        static_cast<std::uint32_t>(number[2]) << 8 | number[3];
  return 0;
}

int BuildServerQueueName(std::string_view suffix, std::span<char> out, std::string_view serverName) {
  // An `out` without room cannot hold even the NUL written next, so it is answered before anything
  // is stored.
  if (out.empty()) return QUEUE_NAME_NO_NETWORK_NUMBER;
  out[0] = 0;
  std::uint32_t number = 0;
  if (GetNetworkNumber(serverName, number) != 0) return QUEUE_NAME_NO_NETWORK_NUMBER;
  // The number is padded to eight digits: 0x12C with the suffix _KV becomes 0000012C_KV.
  // IsReservedUserName recognises per-server names by this form, so the two must change together.
  std::snprintf(out.data(), out.size(), "%08lx%s", static_cast<unsigned long>(number), Text(suffix).c_str());
  for (char* p = out.data(); *p != 0; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return 0;
}

bool IsReservedUserName(std::string_view name) {
  for (const char* reserved : {"SUPERVISOR", "EVERYONE", "GUEST", SYSTEM_USER, PRODUCT_USER})
    if (SameName(name, reserved)) return true;
  // Nine characters are the least that leave something after eight digits, and the size test must
  // come first because begin() + 8 would pass the end of a shorter name. 0000012c_kv is reserved
  // whatever server it belongs to; 0000012C alone is not.
  if (name.size() < 9 || !std::all_of(name.begin(), name.begin() + 8, [](char c) { return HexDigit(c) >= 0; }))
    return false;
  const std::string_view suffix = name.substr(8);
  for (const char* perServer : {SERVER_USER_SUFFIX, STAGING_MANAGER_QUEUE_SUFFIX, STAGING_FEEDBACK_QUEUE_SUFFIX})
    if (SameName(suffix, perServer)) return true;
  return false;
}

// ---- the administrator's defaults and the values made from them ----------------------------------

void BuildDefaultUserDefaults(PropertyValue& buffer) {
  UserDefaultsValue defaults;
  defaults.byte6 = 0xFF;
  std::fill(std::begin(defaults.filled), std::end(defaults.filled), 0xFF);
  // The words 0xFF7F and 0xFFFF at 60 and 62.
  const std::uint8_t tail[4] = {0x7F, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(tail), std::end(tail), defaults.loginControlTail);
  defaults.byte64 = 1;
  codec::Encode(USER_DEFAULTS_LAYOUT, defaults, buffer);
  // The value stays in `buffer` whether or not the property can be made, so ReadUserDefaults can
  // go on with it. The segment is written just after a fresh definition, so a property that exists
  // already is not overwritten.
  if (KrDefineProperty("SUPERVISOR", OT_USER, "USER_DEFAULTS", ITEM_PROPERTY, 0x31) == KR_SUCCESS)
    KrWritePropertySegment("SUPERVISOR", OT_USER, "USER_DEFAULTS", 1, buffer, 0);
}

int ReadUserDefaults(PropertyValue& buffer) {
  std::uint8_t more = 0, flags = 0;
  const KrResult rc = KrReadPropertySegment("SUPERVISOR", OT_USER, "USER_DEFAULTS", 1, buffer, more, flags);
  if (rc == KR_SUCCESS) return 0;
  // Just a missing property is replaced by the defaults. Taking another failure for a missing
  // property would give the user built-in values in place of those the administrator set.
  if (rc != KR_NO_SUCH_PROPERTY) return -1;
  BuildDefaultUserDefaults(buffer);
  return 0;
}

// The buffer serves twice: it first receives SUPERVISOR's USER_DEFAULTS and is then overwritten
// with the encoded LOGIN_CONTROL value, so the defaults must be decoded into their own struct
// before the encoding.
int WriteLoginControl(std::string_view userName, PropertyValue& buffer, bool write, bool consoleUser) {
  std::fill(std::begin(buffer), std::end(buffer), 0);
  if (ReadUserDefaults(buffer) != 0) return -1;
  UserDefaultsValue defaults;
  codec::Decode(USER_DEFAULTS_LAYOUT, buffer, defaults);
  LoginControlValue control;
  control.consoleWord = consoleUser ? 0x0100 : 0;
  std::fill(std::begin(control.filled), std::end(control.filled), 0xFF);
  std::copy(std::begin(defaults.loginControlTail), std::end(defaults.loginControlTail), control.fromDefaults);
  codec::Encode(LOGIN_CONTROL_LAYOUT, control, buffer);
  if (!write) return 0;
  // The result of the definition is not examined, so a user who has the property already goes on
  // to the write. The write's result decides, and a failure there makes CreateObjectDbUser roll
  // the user back.
  KrDefineProperty(userName, OT_USER, "LOGIN_CONTROL", ITEM_PROPERTY, 0x32);
  return KrWritePropertySegment(userName, OT_USER, "LOGIN_CONTROL", 1, buffer, 0);
}

void WriteAccountBalance(std::string_view userName, std::uint16_t objectType, PropertyValue& buffer) {
  std::fill(std::begin(buffer), std::end(buffer), 0);
  // Without readable defaults there is no balance to give, so the property is not defined either.
  // Nothing is reported to the caller, and the user being created is kept.
  if (ReadUserDefaults(buffer) != 0) return;
  UserDefaultsValue defaults;
  codec::Decode(USER_DEFAULTS_LAYOUT, buffer, defaults);
  AccountBalanceValue balance;
  balance.balance = defaults.accountBalance;
  codec::Encode(ACCOUNT_BALANCE_LAYOUT, balance, buffer);
  KrDefineProperty(userName, objectType, "ACCOUNT_BALANCE", ITEM_PROPERTY, 0x32);
  KrWritePropertySegment(userName, objectType, "ACCOUNT_BALANCE", 1, buffer, 0);
}

int HasAccountServers(std::string_view fileServer) {
  std::uint32_t sequence = 0xFFFFFFFF;
  char name[SERVER_NAME_LIMIT + 1] = {};
  std::uint8_t flags = 0, security = 0, hasValue = 0, more = 0;
  // Any other answer, a failing call included, counts as no account servers, and
  // CreateObjectDbUser then leaves the balance out.
  return KrScanProperties(fileServer, OT_FILE_SERVER, "ACCOUNT_SERVERS", sequence, name, flags, security, hasValue,
                          more) == KR_SUCCESS
             ? 1
             : 0;
}

// ---- users and the group ------------------------------------------------------------------------

int CreateProductGroup(std::string_view groupName) {
  // Both steps run even when the group exists, so a later run completes a group that was left
  // without its property.
  KrResult rc = KrCreateObject(groupName, OT_GROUP, 0, OBJECT_SECURITY);
  if (rc != KR_SUCCESS && rc != KR_OBJECT_EXISTS) {
    LogInstallMessage("Could not create group KELVAN!");
    return rc;
  }
  rc = KrDefineProperty(groupName, OT_GROUP, "GROUP_MEMBERS", SET_PROPERTY, 0x32);
  if (rc != KR_SUCCESS && rc != KR_PROPERTY_EXISTS) {
    LogInstallMessage("Could not add GROUP_MEMBERS property to object database!");
    return rc;
  }
  return 0;
}

// The order is fixed: the object, the question about elevation, the password, the two set
// properties, then the members and the LOGIN_CONTROL value. From the password on, `result` holds
// the first failure, the later stages are skipped, and the roll-back at the end takes back what
// `undo` recorded.
int CreateObjectDbUser(std::string_view userName, std::string_view password, std::string_view fileServer,
                       bool consoleUser) {
  const std::string name = Text(userName);
  // Just the console user's name is tested. The names CreateSystemUsers passes are themselves
  // reserved, so testing them would refuse the system users.
  if (consoleUser && IsReservedUserName(name)) {
    LogInstallMessage("The name %s is reserved; no console user was made.", name.c_str());
    return USER_NAME_RESERVED;
  }
  TUserUndo undo;
  KrResult rc = KrCreateObject(name, OT_USER, 0, OBJECT_SECURITY);
  if (rc != KR_SUCCESS && rc != KR_OBJECT_EXISTS) {
    LogInstallMessage("Could not create user %s!", name.c_str());
    return rc;
  }
  undo.createdObject = rc == KR_SUCCESS;
  // KELVAN, in any letter case, is the one name not made supervisor-equivalent; the console user
  // is made so like the others.
  const bool supervisorEquivalent = !SameName(name, PRODUCT_USER);
  // The question must come before the first change to an existing account: after a No nothing has
  // been set or added, so there is nothing to roll back.
  if (!undo.createdObject && supervisorEquivalent && !IsSupervisorEquivalent(name) &&
      !AgreesToElevate(name, fileServer)) {
    LogInstallMessage("User %s exists already and was left as it was.", name.c_str());
    return USER_NOT_ELEVATED;
  }

  int result = KrSetObjectPassword(name, OT_USER, "", password);
  // Counted as success, so this answer neither skips the steps below nor sets off the roll-back.
  if (result == KR_PASSWORD_NOT_UNIQUE) result = 0;
  if (result != 0) LogInstallMessage("Could not set password for user %s!", name.c_str());

  if (result == 0) {
    result = KrDefineProperty(name, OT_USER, "SECURITY_EQUALS", SET_PROPERTY, 0x32);
    if (result == KR_PROPERTY_EXISTS) result = 0;
    if (result != 0) LogInstallMessage("Could not add security property to object database for user %s!", name.c_str());
  }
  if (result == 0) {
    result = KrDefineProperty(name, OT_USER, "GROUPS_I'M_IN", SET_PROPERTY, 0x31);
    if (result == KR_PROPERTY_EXISTS) result = 0;
    if (result != 0) LogInstallMessage("Could not add GROUPS_IM_IN property to user %s!", name.c_str());
  }
  if (result == 0) {
    // Membership is entered on both sides, in the user's GROUPS_I'M_IN and in the group's
    // GROUP_MEMBERS, and needs the properties defined above. These additions do not change
    // `result`, so a member that is there already does not undo the user.
    undo.Add(name, OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP);
    if (supervisorEquivalent) undo.Add(name, OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER);
    undo.Add(name, OT_USER, "SECURITY_EQUALS", PRODUCT_GROUP, OT_GROUP);
    undo.Add(name, OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP);
    undo.Add("EVERYONE", OT_GROUP, "GROUP_MEMBERS", name, OT_USER);
    rc = undo.Add(name, OT_USER, "GROUPS_I'M_IN", PRODUCT_GROUP, OT_GROUP);
    if (rc != KR_SUCCESS && rc != KR_ALREADY_MEMBER)
      LogInstallMessage("Could not add KELVAN to user's GROUPS_IM_IN property!");
    rc = undo.Add(PRODUCT_GROUP, OT_GROUP, "GROUP_MEMBERS", name, OT_USER);
    if (rc != KR_SUCCESS && rc != KR_ALREADY_MEMBER)
      LogInstallMessage("Could not add user %s to group KELVAN!", name.c_str());

    PropertyValue buffer = {};
    result = WriteLoginControl(name, buffer, true, consoleUser);
    if (HasAccountServers(fileServer) != 0) WriteAccountBalance(name, OT_USER, buffer);
    KrDefineProperty(name, OT_USER, "MISC_LOGIN_INFO", ITEM_PROPERTY, 0x22);
  }
  if (result != 0) undo.RollBack(name);
  return result;
}

int CreateSystemUsers(HWND hwnd, int serverType, TInstallStatusDialog* status) {
  const TServerState& server = serverType == SERVER_TYPE_DISTRIBUTION ? g_install.dist : g_install.staging;
  char line1[SERVER_NAME_LIMIT + 16];
  std::snprintf(line1, sizeof line1, "Server:  %s", server.name);
  char password[PASSWORD_ROOM];

  // One system user: its status line, its log lines and, on failure, its box and the error flag.
  auto makeUser = [&](const char* name, SystemUserPasswordForm form) -> bool {
    char line2[SERVER_NAME_LIMIT + 32];
    std::snprintf(line2, sizeof line2, "Creating User:  %s", name);
    // Cancelling takes effect here, before this user's password is fetched or the account touched;
    // users made earlier stay.
    if (UpdateInstallStatus(status, line1, line2) == INSTALL_CANCELLED) return false;
    LogInstallMessage("Adding user %s to server %s.", name, server.name);
    GetSystemUserPassword(password, form);
    // CreateObjectDbUser works on whichever connection is current, so the server's is chosen anew
    // for each user.
    KrUseConnection(server.connection);
    const int rc = CreateObjectDbUser(name, password, server.name, false);
    // Cleared before the result is looked at, so the password is not left in the buffer while the
    // failure box waits for an answer.
    ClearPassword(password);
    if (rc != 0) {
      LogInstallMessage("Could not add user %s to server: %s", name, server.name);
      MessageBox(hwnd, g_install.message, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
      g_install.errorFlag = 1;
    }
    return true;
  };

  if (!makeUser(SYSTEM_USER, PASSWORD_FORM_SYSTEM)) return INSTALL_CANCELLED;
  if (!makeUser(PRODUCT_USER, PASSWORD_FORM_PRODUCT)) return INSTALL_CANCELLED;
  char serverUser[SERVER_NAME_LIMIT + 1];
  KrUseConnection(server.connection);
  // The third user is named after the server's network number. Without it this user is reported
  // and skipped, and the first two stay.
  if (const int rc = BuildServerQueueName(SERVER_USER_SUFFIX, serverUser, server.name); rc != 0) {
    LogInstallMessage("Could not create system user <n>_KV on server: %s, error = %d", server.name, rc);
    MessageBox(hwnd, g_install.message, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    g_install.errorFlag = 1;
  } else if (!makeUser(serverUser, PASSWORD_FORM_SYSTEM)) {
    return INSTALL_CANCELLED;
  }
  // The flag belongs to the whole run and is not reset here, so 1 may also come from an earlier
  // step, such as a failed grant.
  return g_install.errorFlag != 0 ? 1 : 0;
}

// ---- rights and mail ----------------------------------------------------------------------------

int SetDistServerTrustees(std::uint32_t objectId) { return SetInstallVolumeTrustees(g_install.dist, objectId); }

int SetStagingTrustees(std::uint32_t objectId) { return SetInstallVolumeTrustees(g_install.staging, objectId); }

int SetMailTrustee(char sysDrive, std::uint32_t objectId) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(sysDrive)));
  char path[32];
  // The id is written in hexadecimal without padding: 0x1A2B names the directory 1a2b.
  // CreateMailDirectory must format it the same way, or the grant would miss the directory just
  // made. Eight digits need 17 of the 32 bytes.
  std::snprintf(path, sizeof path, "%c:\\MAIL\\%lx", letter, static_cast<unsigned long>(objectId));
  std::uint16_t connection = 0;
  std::uint8_t handle = 0;
  KrResult rc = KrQueryDrive(static_cast<std::uint16_t>(letter - 'A'), connection, handle);
  // A failed drive lookup skips the grant and falls into the same report, so the logged error may
  // come from either call.
  if (rc == KR_SUCCESS) rc = KrGrantTrustee(connection, handle, path, objectId, 0xDB);
  if (rc != KR_SUCCESS) {
    LogInstallMessage("Could not grant rights on %s to object %lx, error = %d", path,
                      static_cast<unsigned long>(objectId), rc);
    g_install.errorFlag = 1;
  }
  return rc;
}

int CreateMailDirectory(std::uint32_t objectId, int serverFlag) {
  const char drive = serverFlag != 0 ? g_install.staging.sysDrive : g_install.dist.sysDrive;
  char path[32];
  std::snprintf(path, sizeof path, "%c:\\MAIL", drive);
  // The parent has to be there before the user's directory. Neither result is examined, so a
  // directory that exists already does not keep the grant from being made.
  dos::MakeDirectory(path);
  std::snprintf(path, sizeof path, "%c:\\MAIL\\%lx", drive, static_cast<unsigned long>(objectId));
  dos::MakeDirectory(path);
  return SetMailTrustee(drive, objectId);
}

}  // namespace installer
