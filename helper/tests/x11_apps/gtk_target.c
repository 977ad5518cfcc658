/* The test application of the X11 suites: a GTK 3 window with one control of each kind the
 * tests drive, which reports on its standard output, one line each, what really happened to
 * it, so that a test reads the application's own state rather than trusting what was sent:
 *
 *   place: NAME X Y W H          where a control lies in the window's client area (button,
 *                                text, password, check), printed just before "ready"
 *   ready                        the window is mapped
 *   button pressed N             the button was pressed (its label then reads "Pressed N")
 *   text: T                      the text field now holds T
 *   password length: N           the password field now holds N characters (never the text)
 *   check: on|off                the check box changed
 *   menu wrap: on|off            the menu's check item changed
 *   menu command: reset          the menu's command item was chosen
 *   spin: N                      the spin button's value changed
 *   focus: in|out                the window gained or lost the keyboard focus
 *
 * Options: --title T (default "Target"), --at X Y (where the window asks to be placed),
 * --rows N (rows of the table, default 3000). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int presses = 0;

static void on_button_clicked(GtkButton *button, gpointer unused) {
  (void)unused;
  char label[32];
  presses++;
  snprintf(label, sizeof label, "Pressed %d", presses);
  gtk_button_set_label(button, label);
  printf("button pressed %d\n", presses);
}

static void on_text_changed(GtkEditable *editable, gpointer unused) {
  (void)unused;
  char *text = gtk_editable_get_chars(editable, 0, -1);
  printf("text: %s\n", text);
  g_free(text);
}

static void on_password_changed(GtkEditable *editable, gpointer unused) {
  (void)unused;
  printf("password length: %d\n", gtk_entry_get_text_length(GTK_ENTRY(editable)));
}

static void on_check_toggled(GtkToggleButton *toggle, gpointer unused) {
  (void)unused;
  printf("check: %s\n", gtk_toggle_button_get_active(toggle) ? "on" : "off");
}

static void on_wrap_toggled(GtkCheckMenuItem *item, gpointer unused) {
  (void)unused;
  printf("menu wrap: %s\n", gtk_check_menu_item_get_active(item) ? "on" : "off");
}

static void on_reset_activated(GtkMenuItem *item, gpointer unused) {
  (void)item;
  (void)unused;
  printf("menu command: reset\n");
}

static void on_spin_changed(GtkSpinButton *spin, gpointer unused) {
  (void)unused;
  printf("spin: %d\n", gtk_spin_button_get_value_as_int(spin));
}

static gboolean on_focus(GtkWidget *widget, GdkEventFocus *event, gpointer unused) {
  (void)widget;
  (void)unused;
  printf("focus: %s\n", event->in ? "in" : "out");
  return FALSE;
}

static GtkWidget *placed[4];
static const char *const placed_names[4] = {"button", "text", "password", "check"};

static gboolean on_mapped(GtkWidget *window, GdkEvent *event, gpointer unused) {
  (void)event;
  (void)unused;
  for (int i = 0; i < 4; i++) {
    int x = 0, y = 0;
    GtkAllocation allocation;
    gtk_widget_translate_coordinates(placed[i], window, 0, 0, &x, &y);
    gtk_widget_get_allocation(placed[i], &allocation);
    printf("place: %s %d %d %d %d\n", placed_names[i], x, y, allocation.width, allocation.height);
  }
  printf("ready\n");
  return FALSE;
}

static GtkWidget *menu_bar(void) {
  GtkWidget *bar = gtk_menu_bar_new();
  GtkWidget *file = gtk_menu_item_new_with_label("File");
  GtkWidget *menu = gtk_menu_new();
  GtkWidget *wrap = gtk_check_menu_item_new_with_label("Wrap");
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(wrap), TRUE);
  g_signal_connect(wrap, "toggled", G_CALLBACK(on_wrap_toggled), NULL);
  GtkWidget *reset = gtk_menu_item_new_with_label("Reset");
  g_signal_connect(reset, "activate", G_CALLBACK(on_reset_activated), NULL);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), wrap);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), reset);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  return bar;
}

static GtkWidget *table(int rows) {
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_INT, G_TYPE_STRING);
  for (int row = 0; row < rows; row++) {
    char name[32];
    snprintf(name, sizeof name, "Row %d", row);
    gtk_list_store_insert_with_values(store, NULL, -1, 0, row, 1, name, -1);
  }
  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_append_column(
      GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                               "Number", gtk_cell_renderer_text_new(), "text", 0, NULL));
  gtk_tree_view_append_column(
      GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                               "Name", gtk_cell_renderer_text_new(), "text", 1, NULL));
  GtkWidget *scrolled = gtk_scrolled_window_new(NULL, NULL);
  gtk_widget_set_size_request(scrolled, -1, 160);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  return scrolled;
}

int main(int argc, char **argv) {
  /* Each line reaches the test as soon as it is printed. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  gtk_init(&argc, &argv);
  const char *title = "Target";
  int x = -1, y = -1, rows = 3000;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (strcmp(argv[i], "--at") == 0 && i + 2 < argc) {
      x = atoi(argv[++i]);
      y = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      rows = atoi(argv[++i]);
    }
  }

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 480);
  if (x >= 0) gtk_window_move(GTK_WINDOW(window), x, y);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), NULL);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);

  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(box), menu_bar(), FALSE, FALSE, 0);

  GtkWidget *button = gtk_button_new_with_label("Press me");
  g_signal_connect(button, "clicked", G_CALLBACK(on_button_clicked), NULL);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);

  GtkWidget *text = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(text), "Text");
  g_signal_connect(text, "changed", G_CALLBACK(on_text_changed), NULL);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);

  GtkWidget *password = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(password), GTK_INPUT_PURPOSE_PASSWORD);
  g_signal_connect(password, "changed", G_CALLBACK(on_password_changed), NULL);
  gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);

  GtkWidget *check = gtk_check_button_new_with_label("Remember");
  g_signal_connect(check, "toggled", G_CALLBACK(on_check_toggled), NULL);
  gtk_box_pack_start(GTK_BOX(box), check, FALSE, FALSE, 0);

  GtkWidget *spin = gtk_spin_button_new_with_range(0, 100, 1);
  g_signal_connect(spin, "value-changed", G_CALLBACK(on_spin_changed), NULL);
  gtk_box_pack_start(GTK_BOX(box), spin, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(box), table(rows), TRUE, TRUE, 0);
  placed[0] = button;
  placed[1] = text;
  placed[2] = password;
  placed[3] = check;
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  /* Typing starts in the text field. */
  gtk_widget_grab_focus(text);
  gtk_main();
  return 0;
}
