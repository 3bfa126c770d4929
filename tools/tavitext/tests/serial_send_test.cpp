// The send run on a real serial port: the library's port COM2 is one end of a
// socat pseudo-terminal pair, the test reads what the matrix would get at the
// other end.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/send_progress_form.h"
#include "tools/tavitext/tavitext_forms.h"

// Runs the send over a linked pair of pseudo-terminals and compares the bytes that come out at the
// far end. The fixture points the environment at a temporary directory, has socat make the two
// linked ends there, and opens the matrix end for reading, while the program under test opens COM2
// by name. A test fills a TSendRequest and passes it to Send, which scripts the progress form and
// runs the request; Received then collects the output. The link must exist before the program
// opens the port, so SetUp waits for both names to appear.
extern char** environ;

using namespace tavitext;

namespace {

using Clock = std::chrono::steady_clock;

class SerialSend : public ::testing::Test {
 protected:
  SerialSend() : m_registry("HALCYRA_REGISTRY", m_dir / "registry"), m_comDir("HALCYRA_COM_DIR", m_dir.path()) {}

  void SetUp() override {
    const std::string com2 = "pty,raw,echo=0,link=" + (m_dir / "COM2");
    const std::string matrix = "pty,raw,echo=0,link=" + (m_dir / "matrix");
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(com2.c_str()), const_cast<char*>(matrix.c_str()),
                    nullptr};
    ASSERT_EQ(posix_spawnp(&m_socat, "socat", nullptr, nullptr, argv, environ), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // socat makes the links some time after the spawn returns, so their names are polled every 10
    // ms. If they don't appear within 10 seconds, the open below fails and its assertion ends the
    // test.
    while (!(std::filesystem::exists(m_dir / "COM2") && std::filesystem::exists(m_dir / "matrix")) &&
           Clock::now() < deadline)
      usleep(10000);
    // O_NONBLOCK lets Received keep its own deadline instead of hanging in read, and O_NOCTTY
    // keeps the terminal from becoming the controlling one of the test process.
    m_matrix = open((m_dir / "matrix").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(m_matrix, 0);
  }
  // GoogleTest calls this even after a failed assertion in SetUp, hence the two guards. With
  // m_socat still 0, kill would signal the whole process group of the test. The waitpid reaps the
  // child.
  void TearDown() override {
    if (m_matrix >= 0) close(m_matrix);
    if (m_socat > 0) {
      kill(m_socat, SIGTERM);
      waitpid(m_socat, nullptr, 0);
    }
  }
  // What the matrix end has received by the deadline, once it holds the count of bytes.
  std::string Received(size_t count) {
    std::string bytes;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    char buffer[512];
    while (bytes.size() < count && Clock::now() < deadline) {
      const ssize_t n = read(m_matrix, buffer, sizeof buffer);
      if (n > 0)
        bytes.append(buffer, static_cast<size_t>(n));
      else
        usleep(5000);
    }
    // Anything more that follows at once.
    usleep(100000);
    for (ssize_t n; (n = read(m_matrix, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
  // The expectations go in before Run, because the form is shown from within it. The script fires
  // StartTimer by hand, so no real timer is waited for.
  void Send(const TSendRequest& request, const std::string& message = {}) {
    m_dialogs.ExpectModal("TSendProgressForm", [](TFormPresenter& form) { form.Timer("StartTimer"); });
    if (!message.empty()) m_dialogs.ExpectMessage("", message, ModalResult::Ok);
    m_program.Context.SendProgress->Run(request);
  }

  // The order of declaration matters: the directory must exist before the two environment
  // variables name it, and both must be set before m_program is constructed.
  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  compat::testing::ScopedEnv m_comDir;
  TScriptedDialogServices m_dialogs;
  TTaviTextProgram m_program;
  pid_t m_socat = 0;
  int m_matrix = -1;
};

TEST_F(SerialSend, EverythingOfANewDocumentReachesTheMatrixInOrder) {
  m_program.MainForm().Execute("ActNew");
  TSendRequest request;
  request.Tables.fill(true);
  request.SetClock = true;
  request.ClockDate = {2024, 2, 29};
  request.ClockTime = {23, 59, 7};
  request.PortName = "COM2";
  request.SpeedIndex = 7;
  request.HandshakeDisabled = true;
  Send(request);
  const std::string expected =
      "TD240229235907\r\nTSI0\r\nTSA0\r\nTSO0\r\nTSM0\r\nTGI0,1\r\nTGO0,1\r\n"
      "TLI T1L 000 000 000\r\nTLA T2L 000 000 000\r\nTLO 000 000 000 000\r\nTLM B2L 000 000 000\r\n"
      "TLD B1L 000 000 000\r\nTLT B1R 000 000 000\r\nTLF 000 000 000 000\r\n"
      "TFD%D.%M.%Y\r\nTFT%h:%m:%s\r\nTFLVideo loss on input %I\r\nTFCSync Test\r\n";
  EXPECT_EQ(Received(expected.size()), expected);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SerialSend, APortThatDoesNotExistCannotBeOpened) {
  m_program.MainForm().Execute("ActNew");
  TSendRequest request;
  request.Tables[SendInputTexts] = true;
  request.PortName = "COM9";
  Send(request, "Could not open COM port. The error code is: -1");
  // With a count of 0 the waiting loop is skipped and only the last 100 ms read runs, which shows
  // that no byte was sent.
  EXPECT_EQ(Received(0), "");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
