/*
 * Runs the client side of FTP over one control socket and opens a separate data connection for
 * each transfer. Commands pass through sendcmd, which reads the answer with getresp and leaves
 * text and code in m_last_reply and m_last_code for the parsers and callers. Failures travel as
 * exceptions whose class tells a refusal from a broken connection or a malformed reply; a few
 * methods turn them into false. The mutex guards the control pointer, the connected flag and the
 * progress, so another thread can watch or abort. Sockets hold a pointer to m_abort and must be
 * detached before the client goes away. The order of use is open, login, then the other commands.
 */
#include "Upload/FTPClient.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "Settings/PreferencesApplication.h"
#include "Upload/TCPSocket.h"

namespace {

// Lower limit for the reply timeout: a setting of 20 still gives 60 seconds, or 60000 ms, while a
// setting of 90 gives 90000 ms.
constexpr int kMinimumReplyTimeoutSeconds = 60;

// Removes one line ending at most, "\r\n" counting as one, so "a\n\n" keeps its first newline. The
// text is changed in place.
std::string& ChompLineEnding(std::string& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.resize(text.size() - 2);
  } else if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// The last line of a reply, made safe to show: the server's own words in an error.
std::string ReplyForMessage(const std::string& reply) {
  // Expects text without a trailing newline, which getresp has removed; with one, the result would
  // be empty. "550-No\n550 Denied" gives "550 Denied". At most 200 bytes are kept.
  const size_t start = reply.rfind('\n');
  std::string line = reply.substr(start == std::string::npos ? 0 : start + 1, 200);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

// False for empty text, signs and blanks, so a number conversion after it always finds digits.
// Callers limit the length as well, because digits alone do not rule out an overflow.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void ThrowTimeOut(const char* where) {
  SKLog("FTPClient::%s(): Server did not answer in time", where);
  throw FTPIOError("Server did not answer in time.");
}

// Keeps a socket from reading this client's flag once the client lets go of it.
struct DetachOnExit {
  // Set to null once the socket is handed on with its flag still attached. If an exception comes
  // first, the pointer is still set and the destructor detaches the socket.
  IPSocket* socket;
  ~DetachOnExit() {
    if (socket) socket->detach_abort_flag();
  }
};

}  // namespace

// ---- FTPReplyAssembler ----

bool FTPReplyAssembler::add_line(std::string line) {
  ChompLineEnding(line);
  if (line.size() > kMaxLine) {
    SKLog("FTPClient::recv_multiline_resp(): Received overlong response line");
    throw FTPProtoError("Received overlong response line.");
  }
  line.push_back('\n');
  // The first line fixes the code, and a '-' after it announces more lines. In "230-Hello", "331
  // files", "230 Done" the second line is plain text and the third ends the reply, since it
  // repeats the code without the '-'.
  if (!m_started) {
    // The newline has just been added, so this asks for at least three characters. A bare "230"
    // passes and is a complete reply, as its fourth character is the newline.
    if (line.size() < 4) {
      SKLog("FTPClient::recv_multiline_resp(): Received malformed response line");
      throw FTPProtoError("Received malformed response line.");
    }
    m_started = true;
    m_code = line.substr(0, 3);
    m_text = line;
    return line[3] != '-';
  }
  // Limits the whole reply, so a server that keeps sending lines without the closing one cannot
  // make it grow without end.
  if (m_text.size() + line.size() > kMaxReply) {
    SKLog("FTPClient::recv_multiline_resp(): Received overlong response");
    throw FTPProtoError("Received overlong response.");
  }
  m_text += line;
  return line.size() >= 4 && line.compare(0, 3, m_code) == 0 && line[3] != '-';
}

// ---- FTPClient ----

FTPClient::FTPClient()
    : m_reply_timeout_ms(std::max(GetApplicationSettings().uploadStallWarningTimeout, kMinimumReplyTimeoutSeconds) *
                         1000) {}

FTPClient::~FTPClient() { close(); }

// Hands out a shared pointer, so the socket stays alive for the caller even if close() drops
// m_control meanwhile.
std::shared_ptr<TCPSocket> FTPClient::control() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_control;
}

bool FTPClient::control_is_ipv6() {
  std::shared_ptr<TCPSocket> socket = control();
  return socket && socket->address().family() == AF_INET6;
}

// Says QUIT only on a connected session that was not aborted, allows it 5 seconds at most and does
// not wait for the answer. The sending is done outside the lock, so threads asking for progress
// are not held up. The flag is detached before the pointer is dropped because another holder may
// keep the socket longer than this client lives. Calling it again does no harm, as there is no
// socket left.
void FTPClient::close() {
  std::shared_ptr<TCPSocket> socket;
  bool connected;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    socket = m_control;
    connected = m_connected;
  }
  if (socket && socket->is_open() && connected && !m_abort.load()) {
    socket->set_deadline_in(std::min(m_reply_timeout_ms, 5000));
    socket->send_string("QUIT\r\n");
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_control) m_control->detach_abort_flag();
  m_control.reset();
  m_connected = false;
}

void FTPClient::set_abort(bool abort) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The flag is atomic besides being set under the lock, since the sockets look at it through
  // their pointer without taking the mutex.
  m_abort = abort;
}

bool FTPClient::is_aborted() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_abort.load();
}

void FTPClient::reset_progress() { set_progress(0, 0); }

void FTPClient::get_progress(int64_t& total, int64_t& done) {
  std::lock_guard<std::mutex> lock(m_mutex);
  total = m_progress_total;
  done = m_progress_done;
}

void FTPClient::set_progress(int64_t total, int64_t done) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress_total = total;
  m_progress_done = done;
}

bool FTPClient::is_connected() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connected;
}

// The reply fields are not covered by the mutex, so they belong to the thread that sends the
// commands.
std::string FTPClient::last_reply() { return m_last_reply; }
std::string FTPClient::last_reply_code() { return m_last_code; }
void FTPClient::clear_reply() {
  m_last_reply.clear();
  m_last_code.clear();
}

// Drops an earlier connection first. The socket goes into m_control before it connects, because
// close() after a failure and voidresp() for the greeting both find it there. m_connected is set
// only after a 2xx greeting; until then close() sends no QUIT.
void FTPClient::open(const std::string& host, int port) {
  close();
  auto socket = std::make_shared<TCPSocket>();
  socket->attach_abort_flag(&m_abort);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_control = socket;
  }
  if (!socket->create(host, port) || !socket->connect()) {
    close();
    SKLog("FTPClient::open(): Could not make connection to server");
    throw FTPIOError("Could not make connection to server.");
  }
  socket->set_nonblocking();
  voidresp();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_connected = true;
}

std::string FTPClient::recv_multiline_resp() {
  std::shared_ptr<TCPSocket> socket = control();
  FTPReplyAssembler reply;
  // One deadline covers the whole reply, however many lines it has.
  if (socket) socket->set_deadline_in(m_reply_timeout_ms);
  for (;;) {
    std::string line;
    // The two extra bytes leave room for the line ending, which add_line removes before it checks
    // the length. A missing control socket ends in the "incomplete" error below, so the socket is
    // not null after the loop.
    if (!socket || !socket->recv_line(line, FTPReplyAssembler::kMaxLine + 2)) {
      if (socket && socket->timed_out()) ThrowTimeOut("recv_multiline_resp");
      if (socket && socket->line_too_long()) {
        SKLog("FTPClient::recv_multiline_resp(): Received overlong response line");
        throw FTPProtoError("Received overlong response line.");
      }
      SKLog("FTPClient::recv_multiline_resp(): Received incomplete response line");
      throw FTPProtoError("Received incomplete response line.");
    }
    if (reply.add_line(line)) break;
  }
  socket->clear_deadline();
  return reply.text();
}

std::string FTPClient::getresp() {
  // Cleared first, so that after a timeout the previous command's reply is not taken for this
  // one's.
  clear_reply();
  std::string text = recv_multiline_resp();
  ChompLineEnding(text);
  // Text and code are stored before the check below throws, so they can still be read after a
  // refusal.
  m_last_reply = text;
  m_last_code = text.substr(0, 3);
  if (SKLogIsActiveFor(SKDebug::FTP_COMMANDS_AND_RESPONSES_LOGGING)) SKLog("FTP <- %s", text.c_str());
  switch (m_last_code[0]) {
    case '1':
    case '2':
    case '3':
      return text;
    case '5':
      SKLog("FTPClient::getresp(): Server responded with permanent error");
      throw FTPPermError("Server responded with permanent error. " + ReplyForMessage(text));
    case '4':
      SKLog("FTPClient::getresp(): Server responded with transient error");
      throw FTPTempError("Server responded with transient error. " + ReplyForMessage(text));
    default:
      SKLog("FTPClient::getresp(): Server response does not conform to protocol");
      throw FTPProtoError("Server response does not conform to protocol.");
  }
}

// Stricter than getresp, which also lets 1xx and 3xx through. It is used where an exchange must be
// complete: the greeting and the end of a transfer.
std::string FTPClient::voidresp() {
  std::string text = getresp();
  if (text.empty() || text[0] != '2') {
    SKLog("FTPClient::voidresp(): Server did not return Positive Completion reply");
    throw FTPReplyError("Server did not return Positive Completion reply.");
  }
  return text;
}

std::string FTPClient::sendcmd(const std::string& command) {
  // A line break would let a name or a password smuggle in a second command.
  if (command.find_first_of("\r\n") != std::string::npos) {
    SKLog("FTPClient::sendcmd(): Command text holds a line break");
    throw FTPProtoError("Command text holds a line break.");
  }
  if (SKLogIsActiveFor(SKDebug::FTP_COMMANDS_AND_RESPONSES_LOGGING)) {
    // The verb is compared in upper case, so a password sent with "pass" is kept out of the log
    // too.
    std::string verb = command.substr(0, 4);
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (verb == "PASS") {
      SKLog("FTP -> PASS ..................");
    } else {
      SKLog("FTP -> %s", command.c_str());
    }
  }
  std::shared_ptr<TCPSocket> socket = control();
  const std::string line = command + "\r\n";
  // Covers the sending only; recv_multiline_resp sets a fresh deadline for the answer.
  if (socket) socket->set_deadline_in(m_reply_timeout_ms);
  if (!socket || !socket->send_bytes(line.data(), static_cast<int64_t>(line.size()))) {
    if (socket && socket->timed_out()) ThrowTimeOut("sendcmd");
    SKLog("FTPClient::sendcmd(): Socket error sending FTP command");
    throw FTPIOError("Socket error sending FTP command.");
  }
  return getresp();
}

std::string FTPClient::docmd(const std::string& command) { return sendcmd(command); }

// A 2xx answer to USER completes the login without a password, and a 3xx answer such as 331 leads
// to PASS. Refusals with 4xx or 5xx have already thrown in sendcmd; the check at the end catches
// the remaining codes, such as a further 3xx. Null names and passwords are sent as empty text.
void FTPClient::login(const char* user, const char* password) {
  sendcmd(std::string("USER ") + (user ? user : ""));
  if (m_last_code[0] == '3') sendcmd(std::string("PASS ") + (password ? password : ""));
  if (m_last_code[0] != '2') {
    SKLog("FTPClient::login(): Login failed");
    throw FTPReplyError("Login failed.");
  }
}

std::string FTPClient::pwd() {
  sendcmd("PWD");
  return parse257(m_last_reply);
}

// False covers every failure, a lost connection as well as a refused folder, so it does not prove
// that the folder is missing.
bool FTPClient::cwd(const std::string& path) {
  try {
    docmd(path == ".." ? std::string("CDUP") : "CWD " + path);
    return true;
  } catch (...) {
    return false;
  }
}

void FTPClient::mkd(const std::string& path) { docmd("MKD " + path); }

bool FTPClient::rmd(const std::string& path) {
  try {
    docmd("RMD " + path);
    return true;
  } catch (...) {
    return false;
  }
}

void FTPClient::noop() { docmd("NOOP"); }

// Asks by starting a rename: 350 means the server is ready for the new name, which is then not
// sent, so nothing is renamed.
bool FTPClient::remote_exists(const std::string& path) {
  try {
    sendcmd("RNFR " + path);
    return m_last_code == "350";
  } catch (...) {
    return false;
  }
}

// The type is set first because the size a server reports can depend on it. On failure `out` keeps
// its old value.
bool FTPClient::size(const std::string& path, int64_t& out) {
  try {
    docmd("TYPE I");
    sendcmd("SIZE " + path);
    return parse213(m_last_reply, out);
  } catch (...) {
    return false;
  }
}

// The two commands must follow each other directly. False can come from either step.
bool FTPClient::rename(const std::string& from, const std::string& to) {
  try {
    sendcmd("RNFR " + from);
    sendcmd("RNTO " + to);
    return true;
  } catch (...) {
    return false;
  }
}

void FTPClient::set_passive(bool passive) { m_passive = passive; }

// ---- Reply parsers ----

bool FTPClient::parse213(const std::string& reply, int64_t& out) {
  // "213 1048576" gives 1048576: the number starts after the code and one separator, so a reply
  // shorter than five characters cannot hold one.
  if (reply.compare(0, 3, "213") != 0 || reply.size() < 5) return false;
  std::string number = reply.substr(4);
  ChompLineEnding(number);
  // 18 digits always fit into 64 bits, so the conversion below cannot overflow.
  if (!AllDigits(number) || number.size() > 18) return false;
  out = std::stoll(number);
  return true;
}

void FTPClient::parse227(const std::string& reply, std::string& host, int& port) {
  if (reply.compare(0, 3, "227") != 0) {
    SKLog("FTPClient::parse227(): Did not receive expected 227 response from server");
    throw FTPReplyError("Did not receive expected 227 response from server.");
  }
  auto unparsable = [](int which) {
    SKLog("FTPClient::parse227(): Received unparsable 227 response from server (%d)", which);
    return FTPProtoError("Received unparsable 227 response from server.");
  };
  const size_t open = reply.find('(');
  const size_t close = open == std::string::npos ? std::string::npos : reply.find(')', open + 1);
  if (close == std::string::npos) throw unparsable(1);
  // The closing bracket is kept in the fields, because the last number is ended by it and not by a
  // comma.
  const std::string fields = reply.substr(open + 1, close - open);
  size_t at = 0;
  std::string dotted;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = fields.find(',', at);
    if (comma == std::string::npos) throw unparsable(2);
    if (i > 0) dotted += '.';
    // The four host parts are joined as they stand, without a check for digits. transfercmd
    // connects to the control connection's peer and does not use this host.
    dotted += fields.substr(at, comma - at);
    at = comma + 1;
  }
  int value = 0;
  for (int i = 0; i < 2; ++i) {
    const size_t end = fields.find_first_of(",)", at);
    if (end == std::string::npos) throw unparsable(3);
    std::string field = fields.substr(at, end - at);
    while (!field.empty() && field.front() == ' ') field.erase(0, 1);
    // The length is checked before the conversion. Each of the two fields must lie within 0 to
    // 255.
    if (!AllDigits(field) || field.size() > 3 || std::stoi(field) > 255) throw unparsable(3);
    // The port arrives as two bytes, the high one first: "195,80" gives 195 * 256 + 80 = 50000.
    value = (value << 8) | std::stoi(field);
    at = end + 1;
  }
  host = dotted;
  port = value;
}

int FTPClient::parse229(const std::string& reply) {
  if (reply.compare(0, 3, "229") != 0) {
    SKLog("FTPClient::parse229(): Did not receive expected 229 response from server");
    throw FTPReplyError("Did not receive expected 229 response from server.");
  }
  // "(|||port|)": any delimiter character, repeated.
  const size_t open = reply.find('(');
  // Makes sure that the characters looked at after the bracket exist.
  if (open != std::string::npos && open + 5 < reply.size()) {
    const char d = reply[open + 1];
    const size_t close = reply.find(')', open + 1);
    // In "(|||6446|)" the delimiter fills the three places after the bracket and the one before
    // the closing bracket. The last condition demands at least one character for the port.
    if (close != std::string::npos && reply[open + 2] == d && reply[open + 3] == d && reply[close - 1] == d &&
        close > open + 5) {
      const std::string number = reply.substr(open + 4, close - 1 - (open + 4));
      // Five digits at most before the conversion, then 1 to 65535; port 0 is refused because it
      // cannot be connected to.
      if (AllDigits(number) && number.size() <= 5 && std::stoi(number) > 0 && std::stoi(number) <= 65535)
        return std::stoi(number);
    }
  }
  SKLog("FTPClient::parse229(): Received unparsable 229 response from server");
  throw FTPProtoError("Received unparsable 229 response from server.");
}

// Returns what stands between the first two quotes: 257 "/photos" is current gives /photos. Two
// quotes side by side give an empty path without an error.
std::string FTPClient::parse257(const std::string& reply) {
  if (reply.compare(0, 3, "257") != 0) {
    SKLog("FTPClient::parse257(): Did not receive expected 257 response from server");
    throw FTPReplyError("Did not receive expected 257 response from server.");
  }
  const size_t first = reply.find('"');
  const size_t second = first == std::string::npos ? std::string::npos : reply.find('"', first + 1);
  if (second == std::string::npos) {
    SKLog("FTPClient::parse257(): Received unparsable 257 response from server");
    throw FTPProtoError("Received unparsable 257 response from server.");
  }
  return reply.substr(first + 1, second - first - 1);
}

// The reverse of what parse227 reads: dots become commas and port 50000 becomes ",195,80". This
// form fits IPv4 only.
std::string FTPClient::port_argument(const std::string& host, int port) {
  std::string text = host;
  std::replace(text.begin(), text.end(), '.', ',');
  char tail[32];
  std::snprintf(tail, sizeof(tail), ",%d,%d", port / 256, port % 256);
  return text + tail;
}

// The leading number names the address family, 1 for IPv4 and 2 for IPv6. Port 50000 on an IPv6
// host ends the text with "|50000|".
std::string FTPClient::eprt_argument(const std::string& host, int port, bool ipv6) {
  return std::string(ipv6 ? "|2|" : "|1|") + host + "|" + std::to_string(port) + "|";
}

// ---- Data connections ----

void FTPClient::makepasv(std::string& host, int& port) {
  // The answer to EPSV carries a port and no host, so the host is the peer of the control
  // connection. PASV delivers both.
  std::shared_ptr<TCPSocket> socket = control();
  std::string peer, service;
  if (socket) get_name_info(socket->peer_address(), peer, service);
  if (control_is_ipv6()) {
    sendcmd("EPSV");
    port = parse229(m_last_reply);
    host = peer;
    return;
  }
  sendcmd("PASV");
  parse227(m_last_reply, host, port);
}

void FTPClient::sendport(const std::string& host, int port) { docmd("PORT " + port_argument(host, port)); }

// Port 0 lets the system pick a free port, which is then read back from the listener. The host is
// the local end of the control connection, an address on the path already in use to this server.
// The listener must exist before PORT or EPRT announces it.
std::shared_ptr<TCPServer> FTPClient::makeport() {
  const bool ipv6 = control_is_ipv6();
  auto server = std::make_shared<TCPServer>();
  server->attach_abort_flag(&m_abort);
  DetachOnExit guard{server.get()};
  std::shared_ptr<TCPSocket> socket = control();
  if (!socket || !server->create(0, ipv6 ? AF_INET6 : AF_INET)) {
    SKLog("FTPClient::transfercmd(): Couldn't create data connection to server");
    throw FTPIOError("Couldn't create data connection to server.");
  }
  const int port = get_local_port(server->descriptor());
  const std::string host = get_local_host(socket->descriptor());
  if (ipv6) {
    docmd("EPRT " + eprt_argument(host, port, true));
  } else {
    sendport(host, port);
  }
  guard.socket = nullptr;
  return server;
}

// Returns a connected data socket with the abort flag still attached; the caller detaches it. In
// passive mode the connection is made before the command is sent. In active mode the listener is
// announced, the command sent and the connection then accepted. The server's final reply is still
// to come, and the caller reads it after the data.
std::shared_ptr<TCPSocket> FTPClient::transfercmd(const std::string& command) {
  std::shared_ptr<TCPSocket> socket = control();
  IPAddress peer = socket ? socket->peer_address() : IPAddress{};
  std::string peerHost, service;
  get_name_info(peer, peerHost, service);

  if (m_passive) {
    std::string host;
    int port = 0;
    makepasv(host, port);
    auto data = std::make_shared<TCPSocket>();
    data->attach_abort_flag(&m_abort);
    DetachOnExit guard{data.get()};
    // The data connection goes to the control connection's peer, whatever host the
    // reply names: a reply must not send our file to a third host.
    if (!data->create(peerHost, port)) {
      SKLog("FTPClient::transfercmd(): Couldn't create data connection to server");
      throw FTPIOError("Couldn't create data connection to server.");
    }
    if (!data->connect()) {
      SKLog("FTPClient::transfercmd(): Couldn't open data connection to server");
      throw FTPIOError("Couldn't open data connection to server.");
    }
    data->set_nonblocking();
    sendcmd(command);
    // getresp also accepts 2xx and 3xx, but only a 1xx reply announces that data will flow.
    if (m_last_code[0] != '1') {
      SKLog("FTPClient::transfercmd(): Bad server response for transfer command (1)");
      throw FTPReplyError("Bad server response for transfer command.");
    }
    guard.socket = nullptr;
    return data;
  }

  std::shared_ptr<TCPServer> server = makeport();
  DetachOnExit serverGuard{server.get()};
  server->set_nonblocking();
  sendcmd(command);
  if (m_last_code[0] != '1') {
    SKLog("FTPClient::transfercmd(): Bad server response for transfer command (2)");
    throw FTPReplyError("Bad server response for transfer command.");
  }
  // Only the server we talk to may deliver the data connection.
  server->set_allowed_peer(peer);
  // Limits the wait for a server that accepts the command and then does not connect.
  server->set_deadline_in(m_reply_timeout_ms);
  std::shared_ptr<TCPSocket> data = server->accept();
  // The flag moves on to the accepted connection; the listener has served its one connection and
  // is closed.
  if (data) data->attach_abort_flag(&m_abort);
  server->detach_abort_flag();
  server->close();
  // Tested before the missing connection, because an abort can also leave no connection and should
  // be reported as an abort.
  if (is_aborted()) {
    if (data) data->detach_abort_flag();
    SKLog("FTPClient::transfercmd(): User abort while awaiting data connection from server");
    throw FTPError("User abort while awaiting data connection from server.");
  }
  if (!data) {
    SKLog("FTPClient::transfercmd(): Never received data connection from server");
    throw FTPIOError("Never received data connection from server.");
  }
  return data;
}

// Sends one local file as binary data. Size and file handle are obtained before STOR, so a file
// that cannot be opened here does not create anything on the server.
void FTPClient::put_binary_file(const std::string& localPath, const std::string& remoteName) {
  docmd("TYPE I");
  int64_t size = 0;
  if (!VTFileGetSize(localPath.c_str(), &size)) {
    SKLog("FTPClient::put_binary_file(): Couldn't open local file (%s) to get its size", localPath.c_str());
    throw FTPIOError("Couldn't open local file to get its size.");
  }
  VTFILE* file = vtfopen(localPath.c_str(), "rb", false, true);
  if (!file) {
    SKLog("FTPClient::put_binary_file(): Couldn't open local file (%s) for transfer", localPath.c_str());
    throw FTPIOError("Couldn't open local file for transfer.");
  }
  struct CloseFile {
    VTFILE* file;
    ~CloseFile() { vtfclose(file); }
  } closeFile{file};

  std::shared_ptr<TCPSocket> data = transfercmd("STOR " + remoteName);
  DetachOnExit guard{data.get()};
  set_progress(size, 0);
  std::vector<char> block(kBlockSize);
  int64_t sent = 0;
  auto abortTransfer = [&] {
    SKLog("FTPClient::put_binary_file(): Aborting binary file transfer");
    SKLog("FTPClient::put_binary_file(): remote file '%s' left incomplete after %lld of %lld bytes",
          remoteName.c_str(), static_cast<long long>(sent), static_cast<long long>(size));
    throw FTPError("Aborting binary file transfer.");
  };
  // The size read before the transfer is what is sent; a file that came up short
  // fails instead of being reported as sent.
  while (sent < size) {
    // The last block asks only for the rest: with 10 bytes left, 10 are read, even if the file has
    // grown since.
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(kBlockSize, size - sent));
    uint32_t got = 0;
    vtfread(file, block.data(), want, &got);
    if (got == 0) {
      SKLog("FTPClient::put_binary_file(): Couldn't read local file (%s) after %lld bytes", localPath.c_str(),
            static_cast<long long>(sent));
      throw FTPIOError("Couldn't read local file.");
    }
    if (is_aborted()) abortTransfer();
    // Renewed for each block, so a long upload runs on as long as every single block gets through
    // in time.
    data->set_deadline_in(m_reply_timeout_ms);
    if (!data->send_bytes(block.data(), got)) {
      // The socket watches the abort flag, so a send broken off by the user looks like a socket
      // error at first. Abort is therefore asked about before timeout and error.
      if (is_aborted()) abortTransfer();
      if (data->timed_out()) ThrowTimeOut("put_binary_file");
      SKLog("FTPClient::put_binary_file(): Socket error sending data to server");
      throw FTPIOError("Socket error sending data to server.");
    }
    sent += got;
    set_progress(size, sent);
  }
  data->detach_abort_flag();
  // Closing the data connection is what tells the server that the file is complete, so it has to
  // come before the wait for the final reply. An empty file skips the loop and comes straight
  // here. Only a 2xx reply makes the upload count as done.
  data->close();
  voidresp();
}
