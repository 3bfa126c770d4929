// TVR_DlgVideoLink1: edits one video link of a path: its video output and its
// video input, each chosen in the resource browser. OK checks the link against
// the routing's other paths and copies it into the caller's record.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setupmodel/video_routing_setup.h"

class TVR_DlgVideoLink1 : public TFormPresenter {
 public:
  // edited: the path the link belongs to (none for a new path); record: the
  // caller's link, copied now and written on OK.
  TVR_DlgVideoLink1(TFormPresenter* owner, const CVR_VideoPath* edited, const CVR_ListOfVPs& paths,
                    CVR_VideoLink& record);

  // Shows both ends of the copy: IDs, names and the warning of an end that is
  // not active; OK only while both IDs are set.
  void ShowLink();
  const CVR_VideoLink& Link() const { return m_link; }

 protected:
  void FormShow() override;

 private:
  void BrowseOutput();
  void BrowseInput();
  void OkClick();

  CVR_VideoLink m_link;
  CVR_VideoLink& m_record;
  const CVR_ListOfVPs& m_paths;
  const CVR_VideoPath* m_edited;
};

// Shows the dialog modally over the record and answers its modal result (0
// when it could not be shown).
int EditVideoLink(TFormPresenter* owner, const CVR_VideoPath* edited, const CVR_ListOfVPs& paths,
                  CVR_VideoLink& record);
