// TCommandLine: the typed commands of the test client's main window. The
// combo box CB_CommandList takes a message in text form and keeps the
// history of the commands, the newest as item 0; Btn_SendCmd1 and Enter send
// the text.
#pragma once

class TForm_TaviAPITestMain;

class TCommandLine {
 public:
  // Binds Btn_SendCmd1, the keys and the exit of CB_CommandList.
  explicit TCommandLine(TForm_TaviAPITestMain& window);

  // Sends the text; the history stays as it is.
  void Btn_SendCmd1Click();
  // Enter sends the text and then updates the history; other keys do nothing.
  void CB_CommandListKeyDown(int key);
  // Leaving the box updates the history without sending.
  void CB_CommandListExit();
  // A text other than item 0 (compared exactly) and not empty becomes the new
  // item 0; then item 0 is selected.
  void UpdateHistory();

 private:
  void SendText();

  TForm_TaviAPITestMain& m_window;
};
