#include "app/application.h"
#include "app/main_form.h"
#include "app/wait_form.h"
#include "app/widget_dialogs.h"

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    TDialogs::install(std::make_unique<TWidgetDialogs>());
    TMainForm mainForm;
    TfrmWait waitForm;
    mainForm.show();
    return app.exec();
}
